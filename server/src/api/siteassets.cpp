// The site's fixed files: the viewer page's script, the favicon, robots.txt.

#include "api/website.h"
#include "logo.h"

namespace pelumo {
namespace {

// The page starts the clip itself (muted autoplay, which browsers allow without a gesture);
// this script watches, and switches the browser's controls on. The first "playing" is
// reported once (the service counts a viewer once a day by the id the browser keeps here),
// and the last event seen is kept on the root element, where a test or a style can read it.
// The controls, the report and the mark wait until the first frame is on screen, so they
// never delay it; where the clip does not start by itself, the controls come after a second.
constexpr auto playerJs = R"js("use strict";
(function () {
  var video = document.getElementById("player");
  if (!video) return;
  var root = document.documentElement;
  function report(state) { root.dataset.player = state; }
  function newViewerId() {
    var bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.prototype.map.call(bytes, function (b) {
      return (b < 16 ? "0" : "") + b.toString(16);
    }).join("");
  }
  function viewerId() {
    try {
      var kept = localStorage.getItem("pelumo.viewer");
      if (/^[0-9a-f]{32}$/.test(kept || "")) return kept;
      var made = newViewerId();
      localStorage.setItem("pelumo.viewer", made);
      return made;
    } catch (e) {
      return newViewerId();
    }
  }
  function showControls() { video.controls = true; }
  setTimeout(showControls, 1000);
  var reported = false;
  function settle() {
    showControls();
    root.dataset.videoSize = video.videoWidth + "x" + video.videoHeight;
    if (!video.paused) report("playing");
    if (reported) return;
    reported = true;
    var body = new URLSearchParams({ v: video.dataset.vid, viewer: viewerId() });
    fetch("/s/view", { method: "POST", body: body, keepalive: true })
      .then(function (answer) { root.dataset.view = answer.ok ? "reported" : "refused"; })
      .catch(function () { root.dataset.view = "failed"; });
  }
  function playing() {
    if (video.requestVideoFrameCallback)
      video.requestVideoFrameCallback(function () { setTimeout(settle, 0); });
    // Where frames are never shown (a page in the background), a little later all the same.
    setTimeout(settle, 500);
  }
  video.addEventListener("playing", playing);
  video.addEventListener("ended", function () { report("ended"); });
  video.addEventListener("error", function () { report("error"); });
  // A source that fails hands over to the next; only the last one's failure is final.
  var sources = video.getElementsByTagName("source");
  if (sources.length)
    sources[sources.length - 1].addEventListener("error", function () { report("error"); });
  // It may already play by the time this runs.
  if (!video.paused && video.readyState > 2) playing();
})();
)js";

} // namespace

void Website::playerScript(http::Response& res) const
{
    res.set_header("Cache-Control", "max-age=300");
    res.set_content(playerJs, "text/javascript; charset=utf-8");
}

void Website::favicon(http::Response& res) const
{
    res.set_header("Cache-Control", "max-age=86400");
    res.set_content(logoSvg, "image/svg+xml");
}

void Website::robots(http::Response& res) const
{
    res.set_header("Cache-Control", "max-age=86400");
    res.set_content("User-agent: *\nAllow: /\nDisallow: /s/view\n", "text/plain; charset=utf-8");
}

} // namespace pelumo
