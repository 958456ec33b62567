/*
 * Opens a zip archive over bytes in memory and reads single entries from it with libzip. The
 * library works on the bundle's own bytes without a copy, so they are held until the destructor
 * has discarded the archive. Read looks the entry up, holds its stated size against the bounds,
 * and only then allocates and inflates.
 */
#include "content/ContentBundle.h"

#include <zip.h>

#include <optional>
#include <string>

namespace platform::content {

namespace {

zip_t* Archive(void* archive) {
    return static_cast<zip_t*>(archive);
}

std::string ErrorText(zip_error_t& error) {
    // The text is copied first, because zip_error_fini releases the string that zip_error_strerror
    // gave.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::uint64_t Ceiling(std::uint64_t value, std::uint64_t divisor) {
    // Rounds up without adding to the value first, which could overflow: 401 by 200 gives 2 + 1 =
    // 3.
    return value / divisor + (value % divisor != 0);
}

// Why an entry of this size may not be read, or none.
std::optional<std::string> Oversized(const zip_stat_t& stat) {
    if (stat.size > ContentBundle::MaxEntryBytes)
        return "it claims " + std::to_string(stat.size) + " bytes, more than the limit of " +
               std::to_string(ContentBundle::MaxEntryBytes);
    // An unknown compressed size is refused like one that is too small. An entry of 401 bytes
    // needs at least 3 compressed bytes, so 2 are refused and 3 pass; an empty entry needs none.
    if (!(stat.valid & ZIP_STAT_COMP_SIZE) ||
        stat.comp_size < Ceiling(stat.size, ContentBundle::MaxInflationRatio))
        return "it claims " + std::to_string(stat.size) + " bytes from " + std::to_string(stat.comp_size) +
               " compressed, more than " + std::to_string(ContentBundle::MaxInflationRatio) +
               " times as many";
    return std::nullopt;
}

}  // namespace

const std::uint64_t ContentBundle::MaxEntryBytes = CONTENT_MAX_ENTRY_BYTES;

ContentBundle::OpenResult ContentBundle::Open(std::vector<std::uint8_t> bytes) {
    return Open(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

ContentBundle::OpenResult ContentBundle::Open(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    // The library takes no bytes for an empty archive; a bundle always has entries.
    if (!bytes || bytes->empty())
        return {nullptr, "not a zip archive: it is empty"};
    std::unique_ptr<ContentBundle> bundle(new ContentBundle());
    bundle->_bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays the property of _bytes.
    zip_source_t* source =
        zip_source_buffer_create(bundle->_bytes->data(), bundle->_bytes->size(), 0, &error);
    if (!source)
        return {nullptr, "not a zip archive: " + ErrorText(error)};
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        // The archive takes over the source only when opening succeeds; after a failure it must be
        // freed here.
        zip_source_free(source);
        return {nullptr, "not a zip archive: " + ErrorText(error)};
    }
    zip_error_fini(&error);
    bundle->_archive = archive;
    return {std::move(bundle), {}};
}

ContentBundle::~ContentBundle() {
    // zip_discard closes without writing anything and frees the source with the archive. It runs
    // before _bytes is destroyed, so the library never sees released memory.
    if (_archive)
        zip_discard(Archive(_archive));
}

ContentBundle::ReadResult ContentBundle::Read(std::string_view entryName) const {
    const std::string name(entryName);
    // c_str() ends at the first null character, so a name with one inside would otherwise match
    // the shorter entry before it.
    const zip_int64_t index =
        name.find('\0') == std::string::npos ? zip_name_locate(Archive(_archive), name.c_str(), 0) : -1;
    if (index < 0)
        return {std::nullopt, "the bundle has no entry \"" + name + "\""};
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be marked valid, since both the bounds and the allocation below rest on it.
    if (zip_stat_index(Archive(_archive), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return {std::nullopt, "cannot read entry \"" + name + "\": " + zip_strerror(Archive(_archive))};
    if (auto reason = Oversized(stat))
        return {std::nullopt, "cannot read entry \"" + name + "\": " + *reason};
    zip_file_t* file = zip_fopen_index(Archive(_archive), static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return {std::nullopt, "cannot read entry \"" + name + "\": " + zip_strerror(Archive(_archive))};
    std::vector<std::uint8_t> bytes(stat.size);
    zip_uint64_t total = 0;
    // zip_fread may give less than was asked for. An early end or an error leaves total short,
    // which the completeness test catches.
    while (total < bytes.size()) {
        const zip_int64_t read = zip_fread(file, bytes.data() + total, bytes.size() - total);
        if (read <= 0)
            break;
        total += static_cast<zip_uint64_t>(read);
    }
    // One more read must find the end: an entry longer than it claims is damaged
    // (so inflating never goes past the bounded size).
    std::uint8_t extra = 0;
    // Reaching the end is also what makes libzip compare the entry's checksum, so right-sized but
    // altered data fails here.
    const bool complete = total == bytes.size() && zip_fread(file, &extra, 1) == 0;
    std::string error;
    // The message belongs to the open entry and is copied before zip_fclose. An entry that is
    // merely too short or too long may carry no library error, hence the text of its own.
    if (!complete)
        error = zip_error_code_zip(zip_file_get_error(file)) == ZIP_ER_OK ? "damaged data"
                                                                          : zip_file_strerror(file);
    zip_fclose(file);
    if (!complete)
        return {std::nullopt, "cannot read entry \"" + name + "\": " + error};
    return {std::move(bytes), {}};
}

}  // namespace platform::content
