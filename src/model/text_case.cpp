#include "model/text_case.h"

#include <climits>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace tarvenix {

namespace {

// Strict conversion: ill-formed input gives nothing instead of replacement characters.
bool toUtf16(std::string_view utf8, icu::UnicodeString& out) {
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX / 2)) return false;
    const auto length = static_cast<int32_t>(utf8.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8(nullptr, 0, &needed, utf8.data(), length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    status = U_ZERO_ERROR;
    UChar* buffer = out.getBuffer(needed);
    if (buffer == nullptr) return false;
    u_strFromUTF8(buffer, needed, nullptr, utf8.data(), length, &status);
    out.releaseBuffer(U_SUCCESS(status) ? needed : 0);
    return U_SUCCESS(status);
}

}  // namespace

std::string capitalizeFirstCharacter(std::string_view utf8) {
    std::string unchanged(utf8);
    if (utf8.empty()) return unchanged;

    icu::UnicodeString text;
    if (!toUtf16(utf8, text)) return unchanged;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return unchanged;
    characters->setText(text);
    characters->first();
    const int32_t end = characters->next();
    if (end == icu::BreakIterator::DONE || end <= 0) return unchanged;

    icu::UnicodeString first(text, 0, end);
    std::string firstBytes;
    first.toUTF8String(firstBytes);  // exact round trip: the input was well-formed
    if (firstBytes.size() > utf8.size()) return unchanged;

    std::string result;
    first.toUpper(icu::Locale::getRoot()).toUTF8String(result);
    result.append(utf8.substr(firstBytes.size()));
    return result;
}

}  // namespace tarvenix
