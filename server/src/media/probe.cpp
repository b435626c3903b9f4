/*
 * Runs ffprobe on a file, turns its text into a VideoInfo, and computes thumbnail and preview
 * sizes. probeVideo() builds the command around safeInput() and passes the output to parseProbe(),
 * which splits each line with fieldsOf() and returns a result only after its final limits hold.
 * Width and height are stored as coded, so code that needs the visible shape goes through
 * shownWidth() and shownHeight().
 */
#include "media/probe.h"

#include "support/pairs.h"
#include "support/process.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <string_view>

namespace pelumo {
namespace {

constexpr int maxSide = 4096;

// A name that occurs twice keeps its first value, as emplace() does not overwrite.
std::map<std::string, std::string> fieldsOf(const std::string& line)
{
    std::map<std::string, std::string> fields;
    forEachPair(line, '|',
        [&](std::string_view name, std::string_view value) { fields.emplace(name, value); });
    return fields;
}

// Text that is empty, not a number or out of range gives 0, so a missing width is refused later
// and a missing rotation means upright.
int toInt(const std::string& text)
{
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

bool VideoInfo::fitsAsIs() const
{
    return videoCodec == "h264" && (pixelFormat == "yuv420p" || pixelFormat == "yuvj420p")
        && (audioCodec.empty() || audioCodec == "aac") && rotation == 0;
}

int VideoInfo::shownWidth() const
{
    // A quarter turn swaps the sides: 1920 x 1080 at 90 degrees is shown 1080 wide.
    return rotation % 180 == 0 ? width : height;
}
int VideoInfo::shownHeight() const
{
    return rotation % 180 == 0 ? height : width;
}

std::vector<std::string> safeInput(const std::filesystem::path& file)
{
    // "-i" and the name must stay the last two: probeVideo() cuts them off by position. The
    // "file:" prefix keeps a name with a colon from being read as another protocol.
    return { "-protocol_whitelist", "file", "-format_whitelist", allowedFormats, "-i",
        "file:" + file.string() };
}

std::optional<VideoInfo> probeVideo(
    const std::filesystem::path& file, std::chrono::milliseconds limit, int cancelFd)
{
    std::vector<std::string> argv = { "ffprobe", "-v", "error" };
    const auto input = safeInput(file);
    // ffprobe names its input without "-i".
    argv.insert(argv.end(), input.begin(), input.end() - 2);
    argv.insert(argv.end(),
        { "-show_entries",
            "stream=codec_type,codec_name,width,height,pix_fmt:stream_side_data=rotation:"
            "format=format_name,duration",
            "-of", "compact", input.back() });
    const ProcessResult result = runProcess(argv, limit, cancelFd);
    if (!result.succeeded())
        return std::nullopt;
    return parseProbe(result.output);
}

std::optional<VideoInfo> parseProbe(const std::string& output)
{
    VideoInfo info;
    bool haveVideo = false;
    bool haveAudio = false;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        auto fields = fieldsOf(line);
        // The first stream of each type wins, matching the 0:v:0 and 0:a:0 the transcoder maps.
        if (line.starts_with("stream|") && fields["codec_type"] == "video" && !haveVideo) {
            haveVideo = true;
            info.videoCodec = fields["codec_name"];
            info.pixelFormat = fields["pix_fmt"];
            info.width = toInt(fields["width"]);
            info.height = toInt(fields["height"]);
            // Brings negative angles into 0 to 359: -90 becomes 270.
            info.rotation = ((toInt(fields["rotation"]) % 360) + 360) % 360;
        } else if (line.starts_with("stream|") && fields["codec_type"] == "audio" && !haveAudio) {
            haveAudio = true;
            info.audioCodec = fields["codec_name"];
        } else if (line.starts_with("format|")) {
            info.duration = std::strtod(fields["duration"].c_str(), nullptr);
        }
    }
    // A duration of "N/A" parses as 0 and is refused here; NaN would pass the comparison with 0,
    // hence isfinite().
    if (!haveVideo || info.width <= 0 || info.height <= 0 || info.width > maxSide
        || info.height > maxSide || info.rotation % 90 != 0 || !std::isfinite(info.duration)
        || info.duration <= 0)
        return std::nullopt;
    return info;
}

} // namespace pelumo

namespace pelumo {

// Both sides must be above 0. 1920 x 1080 scales by 0.1875 to 360 x 202.5, then 360 x 202; smaller
// pictures are enlarged.
Size thumbnailSize(int width, int height)
{
    // The app's preview frame is 360 x 240; it draws a thumbnail at 1.5 or 2.6 times its
    // size, capped to the frame keeping its shape. One fitted to the frame therefore fills
    // it in one direction, pixel for pixel.
    const double scale = std::min(static_cast<double>(thumbnailBox.width) / width,
        static_cast<double>(thumbnailBox.height) / height);
    const auto even = [](double side) { return std::max(2, static_cast<int>(side / 2) * 2); };
    return { even(width * scale), even(height * scale) };
}

Size previewSize(int width, int height)
{
    const auto even = [](double side) { return std::max(2, static_cast<int>(side / 2) * 2); };
    // The height has no upper limit: 1080 x 1920 gives 2133.3, cut to 2132.
    return { previewWidth, even(previewWidth * static_cast<double>(height) / width) };
}

} // namespace pelumo
