#pragma once

// Has the threads of the process share four heaps of the C library instead of taking one
// each, and large blocks mapped on their own. The media backend starts dozens of short-lived
// threads for every stream (its decoder runs one per core); each took a heap of its own and
// kept what it freed, so resident memory climbed by megabytes with each clip played until
// every heap had reached its high-water mark. Call first thing in main(), before any thread
// starts (QGuiApplication starts some): a thread that has taken a heap of its own keeps it,
// and the C library then hands the later threads out over every heap there is.
void shareHeapsAcrossThreads();

// Gives the free pages inside the heaps back to the system. A free() hands back only what
// lies at a heap's top; the pieces a torn-down stream leaves below it stay resident until
// they are used again, so resident memory wandered by tens of MiB from one stream to the
// next. It holds the heap while it walks it: call it off the event thread.
void giveBackFreeHeap();
