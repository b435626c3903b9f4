#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelumo {

// Containers a clip may come in. Anything else (playlists, concat lists, image sequences)
// could make ffmpeg open other files or URLs, so it is refused before it is ever opened.
inline constexpr const char* allowedFormats
    = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,flv,avi,mpegts";

struct VideoInfo
{
    std::string videoCodec;
    std::string pixelFormat;
    std::string audioCodec; // empty without sound
    int width = 0;
    int height = 0;
    int rotation = 0; // degrees, as the container asks the player to turn the picture
    double duration = 0;

    // H.264 in 4:2:0 with AAC or no sound, upright: copied as it is instead of re-encoded.
    [[nodiscard]] bool fitsAsIs() const;
    // The size a viewer sees, after rotation.
    [[nodiscard]] int shownWidth() const;
    [[nodiscard]] int shownHeight() const;
};

// The ffmpeg/ffprobe input options that hold an untrusted file to the allowed containers and
// to plain local file access.
[[nodiscard]] std::vector<std::string> safeInput(const std::filesystem::path& file);

// Reads the first video and audio streams of a file; nothing when it is not a usable video.
[[nodiscard]] std::optional<VideoInfo> probeVideo(
    const std::filesystem::path& file, std::chrono::milliseconds limit, int cancelFd);

// Parses ffprobe's compact output (exposed for tests).
[[nodiscard]] std::optional<VideoInfo> parseProbe(const std::string& output);

} // namespace pelumo

namespace pelumo {

struct Size
{
    int width = 0;
    int height = 0;
};

// The box a thumbnail is fitted into.
constexpr Size thumbnailBox { 360, 240 };
// A thumbnail's size: the picture fitted into thumbnailBox, sides even, at least 2.
[[nodiscard]] Size thumbnailSize(int width, int height);

// Link previews are shown large by chat apps from this width on.
constexpr int previewWidth = 1200;
// A preview's size: previewWidth wide, the picture's shape, height even.
[[nodiscard]] Size previewSize(int width, int height);

} // namespace pelumo
