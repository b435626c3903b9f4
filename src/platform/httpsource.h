#pragma once

// Has the media backend read clips over HTTP with its curl source instead of its libsoup
// source. With libsoup 3.2.3 and GStreamer 1.22.0 (Debian 12), a stream stopped while a read
// was under way is sometimes closed by the libsoup source's own thread after its message is
// gone, and the process dies there (about once in a few hundred play-and-stop rounds). The
// libsoup source stays as the fallback where the curl one is not installed. Idempotent;
// call before the first stream opens.
void preferCurlHttpSource();
