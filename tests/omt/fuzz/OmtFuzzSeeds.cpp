// Writes a starting corpus for the receiver-stream fuzzer: the texts receivers really send,
// alone and together, split in different read sizes.
#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtMetadata.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace vamu::omt;

// Returns 2 for wrong usage and 1 as soon as a seed cannot be opened or written, so a build step
// can notice an incomplete corpus.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: omt_fuzz_seeds CORPUS_DIR\n");
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(corpus.path());
    // The last text is written by hand, with mixed quote styles and an extra attribute, to add a
    // form that differs from the built ones.
    const QByteArray texts[] = {
        kSubscribeVideoText,
        kSubscribeAudioText,
        kSubscribeMetadataText,
        kPreviewOnText,
        kPreviewOffText,
        tallyText({true, false}).toUtf8(),
        tallyText({false, true}).toUtf8(),
        qualitySettingsText(OmtQualityHigh).toUtf8(),
        R"(<OMTSettings Quality='Low' Extra="1" />)",
    };
    QByteArray all;
    int n = 0;
    for (const QByteArray &text : texts) {
        // n is both the number given to the frame and the one in the file name; it only advances
        // when the name is built.
        const QByteArray frame = buildMetadataFrame(text, n);
        all += frame;
        QFile seed(corpus.filePath(QStringLiteral("text-%1").arg(n++)));
        if (!seed.open(QIODevice::WriteOnly) || seed.write(QByteArray(1, char(255)) + frame) < 0)
            return 1;
    }
    OmtVideoHeader video;
    all += buildVideoFrame(video, 1, QByteArray(64, 'v'));
    OmtAudioHeader audio;
    all += buildAudioFrame(audio, 2, QByteArray(32, 'a'));
    // The three files differ only in their first byte, whose value is also in the name, as in
    // stream-63.
    for (const char split : {char(0), char(6), char(63)}) {
        QFile seed(corpus.filePath(QStringLiteral("stream-%1").arg(int(split))));
        if (!seed.open(QIODevice::WriteOnly) || seed.write(QByteArray(1, split) + all) < 0)
            return 1;
    }
    return 0;
}
