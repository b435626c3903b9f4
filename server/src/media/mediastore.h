#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>

namespace pelumo {

// A file being written under tmp/; removed on destruction unless it was moved into place.
class TempFile
{
public:
    explicit TempFile(const std::filesystem::path& directory);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    // Buffered: the network hands over a few KiB at a time.
    bool write(const char* data, std::size_t size);
    // Writes what is buffered, flushes to disk and closes; the file keeps its temporary name.
    bool finish();
    // After a successful rename elsewhere: nothing left to remove.
    void release() { m_path.clear(); }
    // What the file holds, however it was written (a program may have written it by name).
    [[nodiscard]] std::uint64_t size() const;

private:
    bool flush();
    bool writeOut(const char* data, std::size_t size);

    int m_fd = -1;
    std::filesystem::path m_path;
    std::string m_buffer;
    // Bytes written to the file, and of those the ones the disk was told to start on.
    std::uint64_t m_written = 0;
    std::uint64_t m_writeBackStarted = 0;
};

// A published file opened for reading byte ranges. It stays readable while open, even when
// it is replaced or removed meanwhile.
class PublishedFile
{
public:
    PublishedFile(int fd, std::uint64_t size, std::int64_t modifiedNs);
    ~PublishedFile();
    PublishedFile(const PublishedFile&) = delete;
    PublishedFile& operator=(const PublishedFile&) = delete;

    [[nodiscard]] std::uint64_t size() const { return m_size; }
    // When it was published, in nanoseconds since the epoch: with the size, its version.
    [[nodiscard]] std::int64_t modifiedNs() const { return m_modifiedNs; }
    // Up to length bytes from offset; 0 at the end, -1 on an error.
    ssize_t read(std::uint64_t offset, char* buffer, std::size_t length) const;

private:
    int m_fd;
    std::uint64_t m_size;
    std::int64_t m_modifiedNs;
};

// The media area of the data folder. Every file appears under its final name only by a
// rename of a complete file, so readers never see a half-written one.
//
//   tmp/                      files being written (emptied at start)
//   originals/<vid>.upload    an upload as received, until its transcode is done
//   clips/<vid>.flv           the clip the app streams
//   clips/<vid>.mp4           the same clip for the viewer page
//   clips/<vid>.webm          the viewer page's second choice, for browsers without H.264
//   clips/<vid>.jpg           its thumbnail
//   clips/<vid>.preview.jpg   a large frame for link previews and the viewer page's poster
class MediaStore
{
public:
    using Path = std::filesystem::path;

    explicit MediaStore(const Path& root);

    [[nodiscard]] const Path& tempDirectory() const { return m_temp; }
    [[nodiscard]] Path original(const std::string& vid) const
    {
        return m_originals / (vid + ".upload");
    }
    [[nodiscard]] Path flv(const std::string& vid) const { return clip(vid, ".flv"); }
    [[nodiscard]] Path mp4(const std::string& vid) const { return clip(vid, ".mp4"); }
    [[nodiscard]] Path webm(const std::string& vid) const { return clip(vid, ".webm"); }
    [[nodiscard]] Path thumbnail(const std::string& vid) const { return clip(vid, ".jpg"); }
    [[nodiscard]] Path preview(const std::string& vid) const { return clip(vid, ".preview.jpg"); }

    // Moves a finished upload into place; false when that video id already has one.
    bool placeOriginal(TempFile& file, const std::string& vid);
    // Moves a finished output into place, replacing an older copy.
    void publish(TempFile& file, const Path& target);
    // A published file for reading; nothing when there is none under that name.
    [[nodiscard]] std::shared_ptr<const PublishedFile> open(const Path& target) const;
    [[nodiscard]] bool hasOriginal(const std::string& vid) const;
    // The size of the upload in place; 0 when there is none.
    [[nodiscard]] std::uint64_t originalSize(const std::string& vid) const;
    // Free room where temporary files are written.
    [[nodiscard]] std::uint64_t scratchRoom() const;
    void removeOriginal(const std::string& vid);
    // One published file, when it is there.
    void remove(const Path& target);
    void removeOutputs(const std::string& vid);

    // Start-up sweep after a crash: temp files, and files whose record never got written
    // or was deleted, go. Originals of clips no longer waiting for a transcode go too. In a
    // folder that other instances share, only files older than an hour: a younger one may
    // be another instance's work under way.
    void sweep(
        const std::set<std::string>& recorded, const std::set<std::string>& pending, bool shared);

private:
    [[nodiscard]] Path clip(const std::string& vid, const char* ending) const
    {
        return m_clips / (vid + ending);
    }

    Path m_temp;
    Path m_originals;
    Path m_clips;
};

} // namespace pelumo
