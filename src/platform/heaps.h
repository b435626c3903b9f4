#pragma once

// Has the threads of the process share one heap of the C library instead of taking one
// each, and large blocks mapped on their own. The media backend starts dozens of short-lived
// threads for every stream (its decoder runs one per core); each took a heap of its own and
// kept what it freed, so resident memory climbed by megabytes with each clip played until
// every heap had reached its high-water mark. Call once, early, before the threads start.
void shareHeapsAcrossThreads();
