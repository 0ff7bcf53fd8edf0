// One pass over the text. Every attribute has exactly one "=" outside quotes, so a start tag's
// attributes are counted by its unquoted "=" signs.

#include "platform/xml/XmlTagScan.h"

#include <QString>
#include <QStringConverter>

#include <algorithm>
#include <string_view>

namespace {

template <typename Char> class TTagScanner {
public:
    explicit TTagScanner(std::basic_string_view<Char> text) : Text(text) {}

    std::optional<TCrowdedTag> Find(int maxAttributes) const
    {
        for (size_t at = Text.find(Char('<')); at != Npos; at = Text.find(Char('<'), at)) {
            if (StartsWith(at, "<!--"))
                at = After(at, "-->");
            else if (StartsWith(at, "<![CDATA["))
                at = After(at, "]]>");
            else if (StartsWith(at, "<?"))
                at = After(at, "?>");
            else if (StartsWith(at, "<!") || StartsWith(at, "</"))
                at = After(at, ">");
            else if (const size_t end = EndOfStartTag(at, maxAttributes); end != Npos)
                at = end;
            else
                return TCrowdedTag{LineOf(at)};
        }
        return std::nullopt;
    }

private:
    static constexpr size_t Npos = std::basic_string_view<Char>::npos;

    static bool Same(char ascii, Char c) { return Char(ascii) == c; }

    bool StartsWith(size_t at, std::string_view ascii) const
    {
        return Text.size() - at >= ascii.size() && std::equal(ascii.begin(), ascii.end(), Text.begin() + at, Same);
    }

    // The position after the next `ascii` from `at`, or the end.
    size_t After(size_t at, std::string_view ascii) const
    {
        const auto found = std::search(Text.begin() + at + 1, Text.end(), ascii.begin(), ascii.end(),
                                       [](Char c, char a) { return Same(a, c); });
        return found == Text.end() ? Text.size() : size_t(found - Text.begin()) + ascii.size();
    }

    // The position after the start tag at `at`, or Npos once it has more than maxAttributes.
    size_t EndOfStartTag(size_t at, int maxAttributes) const
    {
        int attributes = 0;
        size_t i = at + 1;
        for (; i < Text.size() && Text[i] != Char('>'); ++i) {
            if (Text[i] == Char('"') || Text[i] == Char('\'')) {
                i = Text.find(Text[i], i + 1);
                if (i == Npos)
                    return Text.size();
            } else if (Text[i] == Char('=') && ++attributes > maxAttributes) {
                return Npos;
            }
        }
        return i;
    }

    int LineOf(size_t at) const
    {
        return 1 + int(std::count(Text.begin(), Text.begin() + qsizetype(at), Char('\n')));
    }

    const std::basic_string_view<Char> Text;
};

} // namespace

std::optional<TCrowdedTag> FindCrowdedStartTag(const QByteArray &content, int maxAttributes)
{
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(content, u'<');
    // Told by a byte-order mark, or by a first "<" of two or four bytes.
    if (encoding && *encoding != QStringConverter::Utf8) {
        const QString text = QStringDecoder(*encoding).decode(content);
        return TTagScanner<char16_t>({QStringView(text).utf16(), size_t(text.size())}).Find(maxAttributes);
    }
    return TTagScanner<char>({content.constData(), size_t(content.size())}).Find(maxAttributes);
}
