#include "sender/capture/x11/TextProperty.h"

#include <QByteArray>

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace orva::sender::x11 {

namespace {

constexpr char kEscape = 0x1b;
constexpr unsigned char kControlSequence = 0x9b; // CSI: direction marks, nothing to show
constexpr char kStartOfText = 0x02;
const QChar kReplacement(0xfffd);

// One designated character set: how its bytes are handed to iconv.
struct CharacterSet
{
    enum Kind {
        Unknown,     // characters become U+FFFD
        UnknownPair, // 94x94 set: each pair of bytes becomes U+FFFD
        Ascii,       // as they are
        JisRoman,    // ASCII with yen sign and overline
        SingleByte,  // 96-character set: bytes with the high bit set, in `encoding`
        Katakana,    // JIS X 0201 katakana: EUC-JP's 0x8E prefix
        DoubleByte,  // 94x94 set: byte pairs with the high bit set, in `encoding`
        Jis0212,     // JIS X 0212: EUC-JP's 0x8F prefix
    };
    Kind kind = Unknown;
    const char *encoding = nullptr;
};

CharacterSet ninetyFourSet(char final)
{
    switch (final) {
    case 'B':
        return {CharacterSet::Ascii};
    case 'J':
        return {CharacterSet::JisRoman};
    case 'I':
        return {CharacterSet::Katakana, "EUC-JP"};
    default:
        return {};
    }
}

CharacterSet ninetySixSet(char final)
{
    switch (final) {
    case 'A':
        return {CharacterSet::SingleByte, "ISO-8859-1"};
    case 'B':
        return {CharacterSet::SingleByte, "ISO-8859-2"};
    case 'C':
        return {CharacterSet::SingleByte, "ISO-8859-3"};
    case 'D':
        return {CharacterSet::SingleByte, "ISO-8859-4"};
    case 'F':
        return {CharacterSet::SingleByte, "ISO-8859-7"};
    case 'G':
        return {CharacterSet::SingleByte, "ISO-8859-6"};
    case 'H':
        return {CharacterSet::SingleByte, "ISO-8859-8"};
    case 'L':
        return {CharacterSet::SingleByte, "ISO-8859-5"};
    case 'M':
        return {CharacterSet::SingleByte, "ISO-8859-9"};
    case 'T':
        return {CharacterSet::SingleByte, "TIS-620"};
    case 'b':
        return {CharacterSet::SingleByte, "ISO-8859-15"};
    default:
        return {};
    }
}

CharacterSet doubleByteSet(char final)
{
    switch (final) {
    case '@': // the 1978 edition: read as its successor
    case 'B':
        return {CharacterSet::DoubleByte, "EUC-JP"};
    case 'A':
        return {CharacterSet::DoubleByte, "GB2312"};
    case 'C':
        return {CharacterSet::DoubleByte, "EUC-KR"};
    case 'D':
        return {CharacterSet::Jis0212, "EUC-JP"};
    default:
        return {CharacterSet::UnknownPair};
    }
}

// Extended segments name their encoding as X font registries do.
const char *extendedSegmentEncoding(QByteArrayView name)
{
    const QByteArray lower = name.toByteArray().toLower();
    if (lower == "big5-0")
        return "BIG5";
    if (lower == "gbk-0")
        return "GBK";
    if (lower == "iso10646-1")
        return "UTF-16BE";
    if (lower == "utf-8")
        return "UTF-8";
    return nullptr;
}

// Bytes in one encoding, turned into text with U+FFFD for whatever does not convert.
QString convert(const char *encoding, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    const iconv_t converter = iconv_open("UTF-8", encoding);
    if (converter == iconv_t(-1))
        return QString(kReplacement);
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *next = out.data();
    size_t outLeft = size_t(out.size());
    QString text;
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &next, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break; // cannot happen: four bytes out per byte in is enough
        // An invalid or cut sequence: mark it and go on after its first byte.
        text += QString::fromUtf8(out.constData(), next - out.constData()) + kReplacement;
        next = out.data();
        outLeft = size_t(out.size());
        ++in;
        --inLeft;
    }
    iconv_close(converter);
    return text + QString::fromUtf8(out.constData(), next - out.constData());
}

class CompoundTextDecoder
{
public:
    explicit CompoundTextDecoder(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    QString decode()
    {
        while (m_at < m_bytes.size()) {
            const auto byte = static_cast<unsigned char>(m_bytes[m_at]);
            if (byte == kEscape)
                escape();
            else if (byte == kControlSequence)
                skipControlSequence();
            else if (byte < 0x20 || (byte >= 0x80 && byte < 0xa0))
                control(byte);
            else if (byte == 0x20)
                space(); // in every set
            else if (byte == 0x7f)
                ++m_at; // DEL shows nothing
            else
                character(byte >= 0x80 ? m_right : m_left, byte);
        }
        flush();
        return m_text;
    }

private:
    char at(qsizetype offset) const { return m_at + offset < m_bytes.size() ? m_bytes[m_at + offset] : char(0); }

    void control(unsigned char byte)
    {
        ++m_at;
        if (byte == '\t' || byte == '\n') {
            flush();
            m_text += QChar(byte);
        }
    }

    void space()
    {
        flush();
        m_text += QLatin1Char(' ');
        ++m_at;
    }

    // CSI, parameters, intermediates, then a final byte from 0x40 to 0x7E.
    void skipControlSequence()
    {
        ++m_at;
        while (m_at < m_bytes.size()) {
            const auto byte = static_cast<unsigned char>(m_bytes[m_at++]);
            if (byte >= 0x40 && byte <= 0x7e)
                return;
        }
    }

    void escape()
    {
        const char first = at(1);
        const char second = at(2);
        if (first == '(' && second) {
            m_left = ninetyFourSet(second);
            m_at += 3;
        } else if (first == ')' && second) {
            m_right = ninetyFourSet(second);
            m_at += 3;
        } else if (first == '-' && second) {
            m_right = ninetySixSet(second);
            m_at += 3;
        } else if (first == '$' && (second == '(' || second == ')') && at(3)) {
            (second == '(' ? m_left : m_right) = doubleByteSet(at(3));
            m_at += 4;
        } else if (first == '$' && (second == '@' || second == 'A' || second == 'B')) {
            m_left = doubleByteSet(second); // the short form of ESC $ ( F
            m_at += 3;
        } else if (first == '%' && second == 'G') {
            m_at += 3;
            utf8Segment();
        } else if (first == '%' && second == '/' && at(3) >= '0' && at(3) <= '4') {
            extendedSegment();
        } else {
            // Not a sequence this decoder knows: its text is lost, its escape is shown.
            flush();
            m_text += kReplacement;
            ++m_at;
        }
    }

    // Up to ESC % @ (or the end): plain UTF-8.
    void utf8Segment()
    {
        flush();
        const qsizetype end = m_bytes.indexOf(QByteArrayView("\x1b%@"), m_at);
        const qsizetype stop = end < 0 ? m_bytes.size() : end;
        m_text += QString::fromUtf8(m_bytes.sliced(m_at, stop - m_at));
        m_at = end < 0 ? stop : end + 3;
    }

    // ESC % / F M L, then M L bytes: the encoding's name, STX, and the text.
    void extendedSegment()
    {
        flush();
        // A title may end anywhere, even inside the header: the segment is what is there.
        if (m_bytes.size() - m_at < 6) {
            m_at = m_bytes.size();
            m_text += kReplacement;
            return;
        }
        const auto high = static_cast<unsigned char>(at(4));
        const auto low = static_cast<unsigned char>(at(5));
        m_at += 6;
        const qsizetype length = qsizetype(high & 0x7f) * 128 + (low & 0x7f);
        const QByteArrayView segment = m_bytes.sliced(m_at, std::min(length, m_bytes.size() - m_at));
        m_at += segment.size();
        const qsizetype nameEnd = segment.indexOf(kStartOfText);
        const char *encoding = nameEnd < 0 ? nullptr : extendedSegmentEncoding(segment.first(nameEnd));
        if (encoding)
            m_text += convert(encoding, segment.sliced(nameEnd + 1).toByteArray());
        else
            m_text += kReplacement;
    }

    void character(const CharacterSet &set, unsigned char byte)
    {
        const char high = char(byte | 0x80);
        switch (set.kind) {
        case CharacterSet::Ascii:
            flush();
            m_text += QChar(byte & 0x7f);
            ++m_at;
            return;
        case CharacterSet::JisRoman:
            flush();
            m_text += byte == 0x5c ? QChar(0xa5) : byte == 0x7e ? QChar(0x203e) : QChar(byte);
            ++m_at;
            return;
        case CharacterSet::SingleByte:
            pend(set.encoding, QByteArray(1, high));
            ++m_at;
            return;
        case CharacterSet::Katakana:
            pend(set.encoding, QByteArray("\x8e") + high);
            ++m_at;
            return;
        case CharacterSet::DoubleByte:
        case CharacterSet::Jis0212: {
            const char second = char(at(1) | 0x80);
            if (m_at + 1 >= m_bytes.size() || static_cast<unsigned char>(second) < 0xa1) {
                flush();
                m_text += kReplacement;
                ++m_at;
                return;
            }
            const QByteArray prefix = set.kind == CharacterSet::Jis0212 ? QByteArray("\x8f") : QByteArray();
            pend(set.encoding, prefix + high + second);
            m_at += 2;
            return;
        }
        case CharacterSet::Unknown:
        case CharacterSet::UnknownPair:
            flush();
            m_text += kReplacement;
            m_at = std::min(m_at + (set.kind == CharacterSet::UnknownPair ? 2 : 1), m_bytes.size());
            return;
        }
    }

    // Runs of one encoding are converted together.
    void pend(const char *encoding, const QByteArray &bytes)
    {
        if (m_pendingEncoding != encoding)
            flush();
        m_pendingEncoding = encoding;
        m_pending += bytes;
    }

    void flush()
    {
        if (m_pendingEncoding)
            m_text += convert(m_pendingEncoding, m_pending);
        m_pendingEncoding = nullptr;
        m_pending.clear();
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    CharacterSet m_left{CharacterSet::Ascii};
    CharacterSet m_right{CharacterSet::SingleByte, "ISO-8859-1"};
    const char *m_pendingEncoding = nullptr;
    QByteArray m_pending;
    QString m_text;
};

} // namespace

QString decodeCompoundText(QByteArrayView bytes)
{
    return CompoundTextDecoder(bytes).decode();
}

QString decodeTextProperty(TextEncoding encoding, QByteArrayView bytes)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TextEncoding::Latin1:
        return QString::fromLatin1(bytes);
    case TextEncoding::CompoundText:
        return decodeCompoundText(bytes);
    case TextEncoding::Local:
        break;
    }
    return QString::fromLocal8Bit(bytes);
}

} // namespace orva::sender::x11
