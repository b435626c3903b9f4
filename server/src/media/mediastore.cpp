/*
 * Stores media files so that a final name appears by a rename. A TempFile gathers the bytes under
 * tmp/, finish() puts them on disk, and then placeOriginal() or publish() moves the file and
 * releases it. The renames need tmp/, originals/ and clips/ to be on one file system. Readers hold
 * a PublishedFile, which works on an open descriptor and not on the name, and sweep() clears
 * leftovers at start-up.
 */
#include "media/mediastore.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pelumo {
namespace {

// A new name survives a power cut once its directory is synced too, not just the file. This is
// best effort: a failure is not reported.
void syncDirectory(const fs::path& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The video id a media file belongs to: its name up to the first dot.
std::string videoOf(const fs::path& file)
{
    const std::string name = file.filename().string();
    // Both "abc.flv" and "abc.preview.jpg" give "abc". A name without a dot is returned whole.
    return name.substr(0, name.find('.'));
}

// One write may take just part of the data, so the rest is offered again. An interrupted call is
// repeated; a result of 0 counts as failure, which keeps the loop from spinning.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

TempFile::TempFile(const fs::path& directory)
{
    // mkostemp replaces the X's in this string, so afterwards it holds the real name. If creation
    // fails, the constructor throws with no descriptor or file to clean up.
    std::string pattern = (directory / "part-XXXXXX").string();
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create a temporary file");
    m_path = pattern;
}

// Undoes what is still owned: finish() sets the descriptor to -1 and release() empties the path,
// so neither is handled twice.
TempFile::~TempFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_path.empty()) {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
}

bool TempFile::write(const char* data, std::size_t size)
{
    constexpr std::size_t bufferSize = 1 << 20;
    // Pieces this large go out as they are: copying them first costs more than the write.
    constexpr std::size_t directBytes = 64 * 1024;
    // Buffered bytes must go out before a direct piece, or the file's order would break. With
    // 1,000,000 bytes waiting, a piece of 60,000 would pass 1,048,576, so the buffer is flushed
    // and the piece then starts a new one.
    if ((m_buffer.size() + size > bufferSize || size >= directBytes) && !flush())
        return false;
    if (size >= directBytes)
        return writeOut(data, size);
    m_buffer.append(data, size);
    return true;
}

bool TempFile::flush()
{
    const bool written = writeOut(m_buffer.data(), m_buffer.size());
    // Emptied whether or not the write worked, so a caller that gets false from write() must give
    // the file up; a later finish() does not repeat that failure.
    m_buffer.clear();
    return written;
}

bool TempFile::writeOut(const char* data, std::size_t size)
{
    if (!writeAll(m_fd, data, size))
        return false;
    m_written += size;
    // The disk starts on what has arrived while the rest is still coming, so the fsync at
    // the end waits only for the last few MiB, not the whole upload.
    constexpr std::uint64_t writeBackBytes = 8 << 20;
    // This starts the write-back without waiting for it, and the result is ignored because the
    // fsync in finish() decides. With writes of 3 MiB, the third brings the total to 9 MiB, starts
    // the range 0 to 9 MiB and moves the mark there.
    if (m_written - m_writeBackStarted >= writeBackBytes) {
        ::sync_file_range(m_fd, static_cast<off_t>(m_writeBackStarted),
            static_cast<off_t>(m_written - m_writeBackStarted), SYNC_FILE_RANGE_WRITE);
        m_writeBackStarted = m_written;
    }
    return true;
}

bool TempFile::finish()
{
    // Each step runs even when an earlier one failed, so the descriptor is closed in any case.
    // Joining the calls directly with && would skip the close.
    const bool flushed = flush();
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    return flushed && synced && closed;
}

MediaStore::MediaStore(const fs::path& root)
    : m_temp(root / "tmp")
    , m_originals(root / "originals")
    , m_clips(root / "clips")
{
    fs::create_directories(m_temp);
    fs::create_directories(m_originals);
    fs::create_directories(m_clips);
}

bool MediaStore::placeOriginal(TempFile& file, const std::string& vid)
{
    // No-replace: two uploads racing for one video id must not overwrite each other.
    if (::renameat2(
            AT_FDCWD, file.path().c_str(), AT_FDCWD, original(vid).c_str(), RENAME_NOREPLACE)
        != 0) {
        // The file keeps its temporary name here and still belongs to the TempFile, whose
        // destructor removes it.
        if (errno == EEXIST)
            return false;
        throw std::system_error(errno, std::generic_category(), "cannot place an upload");
    }
    file.release();
    // Done before reporting success, so that the upload's new name is on disk as well as its
    // contents.
    syncDirectory(m_originals);
    return true;
}

// Unlike placeOriginal(), this replaces an existing target in one step. If the rename throws, the
// TempFile still owns its file.
void MediaStore::publish(TempFile& file, const fs::path& target)
{
    fs::rename(file.path(), target);
    file.release();
}

PublishedFile::PublishedFile(int fd, std::uint64_t size, std::int64_t modifiedNs)
    : m_fd(fd)
    , m_size(size)
    , m_modifiedNs(modifiedNs)
{ }

PublishedFile::~PublishedFile()
{
    ::close(m_fd);
}

ssize_t PublishedFile::read(std::uint64_t offset, char* buffer, std::size_t length) const
{
    // pread takes the offset with the call and leaves the file position alone, so several threads
    // can read through one shared object.
    return ::pread(m_fd, buffer, length, static_cast<off_t>(offset));
}

std::shared_ptr<const PublishedFile> MediaStore::open(const fs::path& target) const
{
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info
    { };
    // Asked of the open descriptor, so size and time belong to the very file that will be read,
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<const PublishedFile>(fd, static_cast<std::uint64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
}

// After release() the path is empty, so the lookup fails and the answer is 0.
std::uint64_t TempFile::size() const
{
    std::error_code error;
    const auto bytes = fs::file_size(m_path, error);
    return error ? 0 : bytes;
}

bool MediaStore::hasOriginal(const std::string& vid) const
{
    std::error_code ignored;
    return fs::exists(original(vid), ignored);
}

std::uint64_t MediaStore::originalSize(const std::string& vid) const
{
    std::error_code error;
    const auto bytes = fs::file_size(original(vid), error);
    return error ? 0 : bytes;
}

std::uint64_t MediaStore::scratchRoom() const
{
    std::error_code error;
    const auto room = fs::space(m_temp, error);
    // An error reads as no room at all. The available figure leaves out blocks reserved for
    // privileged processes.
    return error ? 0 : room.available;
}

void MediaStore::remove(const fs::path& target)
{
    std::error_code ignored;
    fs::remove(target, ignored);
}

void MediaStore::removeOriginal(const std::string& vid)
{
    std::error_code ignored;
    fs::remove(original(vid), ignored);
}

void MediaStore::removeOutputs(const std::string& vid)
{
    // A missing file is no error to fs::remove, and a failure on one does not stop the others. A
    // new kind of output needs its line here, or its file outlives the clip.
    std::error_code ignored;
    fs::remove(flv(vid), ignored);
    fs::remove(mp4(vid), ignored);
    fs::remove(webm(vid), ignored);
    fs::remove(thumbnail(vid), ignored);
    fs::remove(preview(vid), ignored);
}

void MediaStore::sweep(
    const std::set<std::string>& recorded, const std::set<std::string>& pending, bool shared)
{
    const auto settled = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // In a folder of its own the instance ignores age. In a shared one, a file written 20 minutes
    // ago stays and one written two hours ago may go.
    const auto mayGo = [&](const fs::directory_entry& entry) {
        std::error_code error;
        return !shared || entry.last_write_time(error) < settled;
    };
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(m_temp)) {
        if (mayGo(entry))
            fs::remove_all(entry.path(), ignored);
    }
    for (const auto& entry : fs::directory_iterator(m_originals)) {
        // Originals are kept by the pending set and clips by the recorded set, so a recorded clip
        // that no longer waits for a transcode loses its upload but keeps its outputs.
        if (!pending.contains(videoOf(entry.path())) && mayGo(entry))
            fs::remove(entry.path(), ignored);
    }
    for (const auto& entry : fs::directory_iterator(m_clips)) {
        if (!recorded.contains(videoOf(entry.path())) && mayGo(entry))
            fs::remove(entry.path(), ignored);
    }
}

} // namespace pelumo
