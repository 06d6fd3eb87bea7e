/*
 * Moves zip packages between bytes and parts through libzip over in-memory buffers. ReadZip opens
 * a read-only archive on the caller's bytes and reads each file entry whole. All entries share one
 * limit on inflated size, and directory entries, empty names and repeated names are skipped.
 * WriteZip builds a new archive in a growing buffer source and adds each part deflated, in order.
 * Once the archive is closed, it copies the resulting bytes out.
 */
#include "zip_package.h"

#include <zip.h>

#include <memory>
#include <set>

namespace trelon::wizard::xlsx {

namespace {

// A template is a few hundred kilobytes; a package that inflates beyond this is refused
// rather than filling the memory.
constexpr zip_uint64_t kMaxUnpacked = 64u << 20;

// zip_discard frees the archive without writing. It handles read archives and failed writes; a
// successful zip_close is followed by release, so the discard does not run.
struct TArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using TArchive = std::unique_ptr<zip_t, TArchiveCloser>;

struct TFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Reads 16 KiB at a time. unpacked accumulates across all entries, so the limit applies to the
// whole package; it is tested before each append, so bytes never grow past the limit.
bool ReadEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t& unpacked, std::string& bytes,
               std::string& error) {
    std::unique_ptr<zip_file_t, TFileCloser> file(zip_fopen_index(archive, index, 0));
    if (!file)
        return (error = std::string("a part cannot be read: ") + zip_strerror(archive)), false;
    char buffer[16384];
    for (;;) {
        const zip_int64_t read = zip_fread(file.get(), buffer, sizeof buffer);
        if (read < 0) return (error = "a part cannot be read: damaged zip"), false;
        if (read == 0) return true;
        unpacked += static_cast<zip_uint64_t>(read);
        if (unpacked > kMaxUnpacked) return (error = "the package is too large"), false;
        bytes.append(buffer, static_cast<size_t>(read));
    }
}

// When the open fails, the source is freed here; when it succeeds, the archive holds the source.
// The zip_error_t is finalized on both paths.
TArchive OpenArchive(zip_source_t* source, int flags, std::string& error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    TArchive archive(zip_open_from_source(source, flags, &zipError));
    if (!archive) {
        error = zip_error_strerror(&zipError);
        zip_source_free(source);
    }
    zip_error_fini(&zipError);
    return archive;
}

// Stat gives the finished archive's size, which is read in one call; a short read fails.
bool ReadSource(zip_source_t* source, std::string& bytes, std::string& error) {
    zip_stat_t stat;
    if (zip_source_stat(source, &stat) < 0 || zip_source_open(source) < 0)
        return (error = "the package cannot be written"), false;
    bytes.resize(static_cast<size_t>(stat.size));
    const zip_int64_t read = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    if (read != static_cast<zip_int64_t>(stat.size))
        return (error = "the package cannot be written"), false;
    return true;
}

}  // namespace

// The buffer source refers to the caller's bytes without copying or freeing them. The archive is
// closed by TArchive before the function returns, so the bytes only need to outlive this call.
bool ReadZip(std::string_view bytes, std::vector<TPart>& parts, std::string& error) {
    parts.clear();
    // libzip takes no bytes at all for an empty archive; a file cut to nothing is not one.
    if (bytes.empty()) return (error = "not a zip (no bytes)"), false;
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, nullptr);
    if (!source) return (error = "out of memory"), false;
    std::string reason;
    TArchive archive = OpenArchive(source, ZIP_RDONLY, reason);
    if (!archive) return (error = "not a zip (" + reason + ")"), false;
    std::set<std::string> seen;
    zip_uint64_t unpacked = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), 0);
        if (!name || !*name || std::string_view(name).back() == '/') continue;
        // Only the first entry of a repeated name becomes a part.
        if (!seen.insert(name).second) continue;
        TPart part{name, {}};
        if (!ReadEntry(archive.get(), static_cast<zip_uint64_t>(index), unpacked, part.Bytes,
                       error))
            return false;
        parts.push_back(std::move(part));
    }
    return true;
}

bool WriteZip(const std::vector<TPart>& parts, std::string& bytes, std::string& error) {
    // An empty buffer source that grows as the archive is written.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    if (!target) return (error = "out of memory"), false;
    std::string reason;
    TArchive archive = OpenArchive(target, ZIP_CREATE | ZIP_TRUNCATE, reason);
    if (!archive) return (error = "the package cannot be written: " + reason), false;
    // Takes an extra reference so the target survives zip_close, which would otherwise free it;
    // the zip_source_free below drops that reference.
    zip_source_keep(target);
    for (const TPart& part : parts) {
        // Refers to part.Bytes without copying; the data is read at zip_close, while parts is
        // still alive.
        zip_source_t* source =
            zip_source_buffer(archive.get(), part.Bytes.data(), part.Bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive.get(), part.Name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        // A source that zip_file_add did not take is freed here; the target's extra reference is
        // dropped, and TArchive discards the archive.
        if (index < 0) {
            if (source) zip_source_free(source);
            zip_source_free(target);
            return (error = "the package cannot be written: " + part.Name), false;
        }
        zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 0);
    }
    // A successful zip_close writes the archive and frees it, so release keeps TArchive from
    // freeing it again; after a failure the archive is discarded and the error is overwritten with
    // a general message.
    const bool closed = zip_close(archive.get()) == 0;
    if (closed) archive.release();
    const bool read = closed && ReadSource(target, bytes, error);
    zip_source_free(target);
    if (!closed) error = "the package cannot be written";
    return read;
}

}  // namespace trelon::wizard::xlsx
