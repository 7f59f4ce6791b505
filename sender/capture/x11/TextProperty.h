#pragma once

#include <QByteArrayView>
#include <QString>

namespace orva::sender::x11 {

// How the bytes of an X text property (a title, for one) are encoded: the property's type.
enum class TextEncoding {
    Utf8,         // UTF8_STRING
    Latin1,       // STRING: ISO 8859-1
    CompoundText, // COMPOUND_TEXT: ISO 2022 escapes between character sets
    Local,        // any other type: the locale's encoding, as old clients wrote it
};

QString decodeTextProperty(TextEncoding encoding, QByteArrayView bytes);

// COMPOUND_TEXT as X clients write it: ASCII and Latin-1 at first, then whatever sets the
// escape sequences designate (the ISO 8859 parts; JIS X 0201, JIS X 0208, JIS X 0212,
// GB 2312 and KS C 5601 in either half; UTF-8 segments; Big5 and GBK extended segments).
// Characters of sets it does not know, and broken sequences, become U+FFFD.
QString decodeCompoundText(QByteArrayView bytes);

} // namespace orva::sender::x11
