// File names in any bytes: listed, opened and given back as the same bytes,
// once the program's file-name codec is the locale's.
#include "filenamecodec.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QTextDecoder>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The names go from bytes to text and back. The codec must be installed first, because decodeName,
// encodeName and codecForLocale all follow the locale codec in force when they are called.
TEST(FileNameCodec, EveryNameDecodesAndEncodesBackToItsBytes)
{
    ASSERT_NE(installFileNameCodec(), nullptr);
    // Literals such as "\xaf" "b" are split because a hex escape takes in every hex digit after
    // it, and b is one.
    const struct {
        const char *what;
        QByteArray bytes;
    } names[] = {
        {"ASCII", "still_01.jpg"},
        {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac.jpg"},
        {"Latin-1", "caf\xe9.jpg"},
        {"stray high bytes", "\xff\xfe\x80.v210"},
        {"a character cut short", "a\xe2\x82.yuv"},
        {"an overlong slash", "a\xc0\xaf" "b"},
        {"a surrogate's own code", "a\xed\xa0\x80" "b"},
        {"past U+10FFFF", "a\xf4\x90\x80\x80" "b"},
        {"a character of the escapes' own range", "a\xef\x9e\x80" "b"},
    };
    for (const auto &name : names) {
        const QString text = QFile::decodeName(name.bytes);
        EXPECT_EQ(QFile::encodeName(text), name.bytes) << name.what;
        QTextCodec::ConverterState state;
        // decodeName does not report bytes it could not decode, so the codec is asked again with a
        // state that counts them. Bytes that are not UTF-8 must count as 0 too.
        QTextCodec::codecForLocale()->toUnicode(name.bytes.constData(), name.bytes.size(), &state);
        EXPECT_EQ(state.invalidChars, 0) << name.what;
    }
    // Valid UTF-8 reads as it always did.
    const QByteArray utf8("caf\xc3\xa9 \xf0\x9f\x8e\xac");
    EXPECT_EQ(QFile::decodeName(utf8), QString::fromUtf8(utf8));
}

TEST(FileNameCodec, ANameInAnotherEncodingIsListedAndOpens)
{
    installFileNameCodec();
    const QByteArray folder = QFile::encodeName(QString::fromStdString(tempPath("names")));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
    const QByteArray latin1 = folder + "/caf\xe9.jpg";
    // The file is made with the raw system call, so that its name on disk does not depend on the
    // codec being tested.
    const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "still", 5), 5);
    ::close(fd);

    const QStringList listed = QDir(QFile::decodeName(folder)).entryList(QDir::Files);
    ASSERT_EQ(listed.size(), 1) << "the name is left out of the listing";
    QFile file(QDir(QFile::decodeName(folder)).filePath(listed.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the listed name opens no file";
    EXPECT_EQ(file.readAll(), QByteArray("still"));
}

TEST(FileNameCodec, ACharacterCutBetweenChunksOfAStreamIsKept)
{
    installFileNameCodec();
    const QByteArray text("\xe2\x82\xac and \xf0\x9f\x8e\xac and caf\xe9!");
    QTextDecoder decoder(QTextCodec::codecForLocale());
    QString streamed;
    // One byte at a time, the decoder has to carry an unfinished character over to the next call.
    // \xe9 could begin a three-byte character, so only the ! after it settles that it stands
    // alone.
    for (char byte : text)
        streamed += decoder.toUnicode(&byte, 1);
    EXPECT_EQ(streamed, QFile::decodeName(text));
    EXPECT_EQ(streamed.left(1), QString(QChar(0x20AC)));
}

} // namespace
