/*
 * Turns a byte stream into UTF-16, chunk by chunk. Open chooses the converter and clears the state
 * of an earlier stream; Decode then hands each chunk to DecodeUtf8 or DecodeIconv. Both enlarge
 * out first, write straight into it and trim it at the end, and both return the bytes used, so
 * that a cut sequence can be passed in again. The valid flag lasts across chunks until the next
 * Open.
 */
#include "platform/Encoding.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Only a is raised to capitals, so b must already be written in capitals. Letters outside ASCII
// are compared as they are, whatever the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        if (x != b[i]) {
            return false;
        }
    }
    return true;
}

// Copies the run of ASCII bytes at in to out, widening each byte; returns
// the number copied. May write up to 16 code units past the run as long as
// in holds that many bytes (each byte is worth at least one code unit of
// room, so the writes stay inside the room reserved for the input).
inline size_t WidenAscii(const unsigned char* in, size_t count, char16_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (count - i >= 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
        // The top bit of a byte marks it as not ASCII. Nothing is stored for this block yet; the
        // 16-byte loop below finds the exact place.
        if (_mm_movemask_epi8(_mm_or_si128(a, b))) {
            break;
        }
        // Interleaving with zero bytes widens: 0x41 becomes the code unit 0x0041.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(a, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(a, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16), _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 24), _mm_unpackhi_epi8(b, zero));
        i += 32;
    }
    while (count - i >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (mask) {
            // Bit n of the mask stands for byte n, so the lowest set bit is the length of the
            // ASCII run: five letters before an accented one give 5. The units stored beyond it
            // are overwritten or trimmed by the caller.
            return i + static_cast<size_t>(std::countr_zero(mask));
        }
        i += 16;
    }
#else
    while (count - i >= 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        // Tests the top bits of eight bytes at once.
        if (word & 0x8080808080808080ull) {
            break;
        }
        for (int k = 0; k < 8; ++k) {
            out[i + k] = in[i + k];
        }
        i += 8;
    }
#endif
    while (i < count && in[i] < 0x80) {
        out[i] = in[i];
        ++i;
    }
    return i;
}

}  // namespace

CTextDecoder::~CTextDecoder() {
    Close();
}

void CTextDecoder::Close() {
    if (converter != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(converter);
        // Marked as closed, so that a later Close or the destructor does not close it twice.
        converter = reinterpret_cast<iconv_t>(-1);
    }
    open = false;
}

bool CTextDecoder::Open(std::string_view encoding, Invalid invalid) {
    Close();
    valid = true;
    onInvalid = invalid;
    builtInUtf8 = EqualsNoCase(encoding, "UTF-8") || EqualsNoCase(encoding, "UTF8");
    if (!builtInUtf8) {
        // The byte order is named to match char16_t in memory, since iconv writes directly into
        // the string; a plain "UTF-16" may also put a byte order mark in front.
        const char* target = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
        converter = iconv_open(target, std::string(encoding).c_str());
        if (converter == reinterpret_cast<iconv_t>(-1)) {
            return false;
        }
    }
    open = true;
    return true;
}

size_t CTextDecoder::Decode(const char* bytes, size_t count, bool last, std::u16string& out) {
    if (!open || (!valid && onInvalid == Invalid::Stop)) {
        return count;
    }
    return builtInUtf8 ? DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes), count, last, out)
                       : DecodeIconv(bytes, count, last, out);
}

size_t CTextDecoder::DecodeUtf8(const unsigned char* in, size_t count, bool last,
                                std::u16string& out) {
    // Every byte gives at most one code unit (a four-byte sequence gives
    // two), so count units of room suffice.
    const size_t base = out.size();
    out.resize(base + count);
    char16_t* const first = out.data() + base;
    char16_t* o = first;
    size_t i = 0;
    // Cuts out back to the units really written and passes on the count of bytes used.
    auto finish = [&](size_t used) {
        out.resize(base + static_cast<size_t>(o - first));
        return used;
    };
    while (i < count) {
        size_t ascii = WidenAscii(in + i, count - i, o);
        i += ascii;
        o += ascii;
        // Runs of three-byte sequences (most CJK text) take a short road.
        while (count - i >= 3 && (in[i] & 0xF0) == 0xE0) {
            const unsigned b1 = in[i + 1];
            const unsigned b2 = in[i + 2];
            // Leaving here does not move i: the general path below looks at the same bytes again
            // and decides what is wrong with them.
            if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) {
                break;
            }
            // E4 B8 AD gives 0x4000 + 0xE00 + 0x2D = U+4E2D.
            const char32_t cp = ((in[i] & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) {
                break;
            }
            *o++ = static_cast<char16_t>(cp);
            i += 3;
        }
        if (i >= count) {
            break;
        }
        const unsigned c = in[i];
        // The three-byte loop may have stopped at ASCII, which goes back to WidenAscii.
        if (c < 0x80) {
            continue;
        }
        int extra;
        char32_t cp;
        char32_t min;
        // C0 and C1 could only start overlong forms, F5 and above would pass U+10FFFF, and 80 to
        // BF cannot start a sequence. min is the smallest value that needs this length; anything
        // below it is overlong.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            extra = -1, cp = 0, min = 0;
        }
        size_t skip = 1;  // bytes an invalid sequence replaces
        bool ok = extra > 0;
        if (ok) {
            const size_t avail = count - i - 1;
            int k = 0;
            for (; k < extra && static_cast<size_t>(k) < avail; ++k) {
                const unsigned b = in[i + 1 + k];
                if ((b & 0xC0) != 0x80) {
                    // skip stays 1, so the bytes after the lead are judged afresh: E4 B8 41 gives
                    // two U+FFFD and then the letter A.
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (b & 0x3F);
            }
            // The bytes ran out before the sequence was complete, and those present were well
            // formed.
            if (ok && k < extra) {
                if (!last) {
                    return finish(i);  // cut at the end: wait for the next bytes
                }
                ok = false;
            } else if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
                ok = false;
                // The sequence is complete but its value is not allowed, so it is replaced as a
                // whole: the surrogate ED A0 80 gives one U+FFFD.
                skip = static_cast<size_t>(extra) + 1;
            }
        }
        if (!ok) {
            valid = false;
            if (onInvalid == Invalid::Stop) {
                return finish(count);
            }
            *o++ = kReplacement;
            i += skip;
            continue;
        }
        if (cp < 0x10000) {
            *o++ = static_cast<char16_t>(cp);
        } else {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D
            // give D83D and lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return finish(count);
}

size_t CTextDecoder::DecodeIconv(const char* in, size_t count, bool last, std::u16string& out) {
    const size_t base = out.size();
    size_t produced = 0;  // code units written after base
    // A first guess of one unit per byte; grow adds more when iconv runs out of room.
    out.resize(base + count + 16);
    char* ip = const_cast<char*>(in);
    size_t inLeft = count;
    // In bytes, as iconv counts its output.
    auto room = [&]() { return (out.size() - base - produced) * sizeof(char16_t); };
    auto grow = [&]() { out.resize(out.size() + count / 2 + 16); };
    auto convert = [&](char** src, size_t* srcLeft) {
        // Worked out anew for each call, because grow may move the string's buffer.
        char* op = reinterpret_cast<char*>(out.data() + base + produced);
        size_t opLeft = room();
        char* const opStart = op;
        size_t r = iconv(converter, src, srcLeft, &op, &opLeft);
        int error = r == static_cast<size_t>(-1) ? errno : 0;
        // Counted on errors too: iconv stops with the units before the trouble already written.
        produced += static_cast<size_t>(op - opStart) / sizeof(char16_t);
        return error;
    };
    while (inLeft > 0) {
        int error = convert(&ip, &inLeft);
        if (error == 0) {
            break;
        }
        // iconv has moved ip past what it converted, so the next round goes on from there.
        if (error == E2BIG) {
            grow();
            continue;
        }
        if (error == EINVAL && !last) {
            break;  // cut at the end: wait for the next bytes
        }
        valid = false;
        if (onInvalid == Invalid::Stop) {
            ip = const_cast<char*>(in) + count;
            break;
        }
        if (room() < sizeof(char16_t)) {
            grow();
        }
        out[base + produced++] = kReplacement;
        // Steps over a single byte and tries again at the next one.
        ++ip;
        --inLeft;
    }
    if (last && (valid || onInvalid == Invalid::Replace)) {
        // Stateful encodings may have output pending at the end.
        while (convert(nullptr, nullptr) == E2BIG) {
            grow();
        }
    }
    out.resize(base + produced);
    return static_cast<size_t>(ip - in);
}

}  // namespace vantrel
