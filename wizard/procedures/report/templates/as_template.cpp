/*
 * Turns a written .xlsx into a template by editing it in place with libzip. The content-types part
 * is read, the first workbook sheet type in it is swapped for the template type, and the part is
 * replaced. zip_close then rewrites the file. Every failure discards the archive instead of
 * closing it, so the file is not rewritten.
 */
#include "as_template.h"

#include <zip.h>

namespace trelon::wizard::report_templates {

namespace {

constexpr std::string_view kPart = "[Content_Types].xml";
constexpr std::string_view kSheetType = "spreadsheetml.sheet.main+xml";
constexpr std::string_view kTemplateType = "spreadsheetml.template.main+xml";

bool ReadPart(zip_t* archive, zip_uint64_t index, std::string& bytes) {
    zip_stat_t stat;
    if (zip_stat_index(archive, index, 0, &stat) < 0) return false;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return false;
    // stat.size is the uncompressed size; a short read makes the part count as unreadable.
    bytes.resize(static_cast<size_t>(stat.size));
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    return read == static_cast<zip_int64_t>(stat.size);
}

}  // namespace

bool MarkAsTemplate(const std::string& path, std::string& error) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), 0, &code);
    if (!archive) return (error = path + ": not a zip"), false;
    // A missing part gives a negative index, and then at is npos.
    const zip_int64_t index = zip_name_locate(archive, std::string(kPart).c_str(), 0);
    std::string types;
    const size_t at = index < 0 || !ReadPart(archive, static_cast<zip_uint64_t>(index), types)
                          ? std::string::npos
                          : types.find(kSheetType);
    if (at == std::string::npos) {
        zip_discard(archive);
        return (error = path + ": no workbook content type"), false;
    }
    types.replace(at, kSheetType.size(), kTemplateType);
    // With freep 0, libzip does not own the buffer; types must stay alive until zip_close writes
    // it, which it does here.
    zip_source_t* source = zip_source_buffer(archive, types.data(), types.size(), 0);
    if (!source || zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) < 0) {
        // A source that was not taken by a failed replace is still ours to free.
        if (source) zip_source_free(source);
        zip_discard(archive);
        return (error = path + ": cannot replace the content types"), false;
    }
    if (zip_close(archive) == 0) return true;
    // The message is read before zip_discard frees the archive.
    error = path + ": " + zip_strerror(archive);
    zip_discard(archive);
    return false;
}

}  // namespace trelon::wizard::report_templates
