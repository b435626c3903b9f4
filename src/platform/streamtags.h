#pragma once

// Keeps the media backend's stream tags (codec names, bit rates, titles) from reaching the
// sinks, but for which way up the pictures stand, which the video sink reads. Qt 6.4.2's
// GStreamer backend keeps a reference to the tag list of every tag message its player sees
// and never drops it; a sink posts one for each tag event it gets, and a stream's parsers
// send a new one whenever their bit rate moves. Over a long stretch of use those lists,
// some tens a stream, were the part of the heap that grew with every clip played. The app
// reads no tags. Idempotent; call before the first stream opens.
void keepStreamTagsFromSinks();
