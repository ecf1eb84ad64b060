#pragma once

#include <string_view>

namespace tolvanex
{
// Whether text is well-formed UTF-8 in the strict sense: every character in its one shortest
// encoding, no surrogates, nothing above U+10FFFF. JUCE's own check lets overlong forms through
// (0xC1 0xB2 for "r", 0xC0 0x80 for a zero), and JUCE's strings compare by decoded character: an
// XML name spelt with an overlong form would enter JUCE's process-wide pool of identifiers and
// later stand in for the same name spelt normally, in any instance, and JUCE writes such a name
// back truncated. With strict UTF-8 every name has one spelling.
constexpr bool isStrictUtf8 (std::string_view text) noexcept
{
    const auto byteAt = [&text] (size_t i) { return (unsigned char)text[i]; };
    const auto isContinuation = [] (unsigned char b) { return b >= 0x80 && b <= 0xbf; };

    for (size_t i = 0; i < text.size();)
    {
        const unsigned char lead = byteAt (i);
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned char secondMin = 0x80, secondMax = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead == 0xe0)
        {
            extra = 2;
            secondMin = 0xa0;
        }
        else if (lead == 0xed)
        {
            extra = 2;
            secondMax = 0x9f;
        } // no surrogates
        else if (lead >= 0xe1 && lead <= 0xef)
            extra = 2;
        else if (lead == 0xf0)
        {
            extra = 3;
            secondMin = 0x90;
        }
        else if (lead == 0xf4)
        {
            extra = 3;
            secondMax = 0x8f;
        } // up to U+10FFFF
        else if (lead >= 0xf1 && lead <= 0xf3)
            extra = 3;
        else
            return false; // 0x80..0xc1, 0xf5..0xff

        if (text.size() - i <= extra)
            return false;
        const unsigned char second = byteAt (i + 1);
        if (second < secondMin || second > secondMax)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if (! isContinuation (byteAt (i + k)))
                return false;
        i += extra + 1;
    }
    return true;
}
} // namespace tolvanex
