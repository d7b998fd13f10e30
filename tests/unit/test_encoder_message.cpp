// The encoder's last message line: what the failure log line and the row's mark tell the user.
#include "EncoderMessage.h"

#include <gtest/gtest.h>

TEST(EncoderMessage, TakesTheLastErrorLineOrElseTheLastPlainLine) {
    const std::string progress =
        "frame=  250 q=4.5 size=     512kB time=10.0 bitrate= 419.4kbits/s speed=2.1x\r";
    const struct {
        std::string output;
        std::string line;
    } cases[] = {
        {progress + "\nevc: error: No space left on device\n", "No space left on device"},
        {"evc: error: cannot read the input: /v/a.avi: Invalid data found\n",
         "cannot read the input: /v/a.avi: Invalid data found"},
        // A usage text after the error does not hide it; the last of two errors wins.
        {"evc: error: unknown option -q\nUsage: evc [options]\n  -y  overwrite\n", "unknown option -q"},
        {"evc: error: first\nevc: error: second\n", "second"},
        // Another encoder's plain last words, with line ends of either kind and blanks around.
        {"Input #0, avi\r\n  Killed by the watchdog  \r\n\r\n", "Killed by the watchdog"},
        // Only progress, or nothing at all: there is no message.
        {progress + progress, ""},
        {"", ""},
        {"\n\r \t \n", ""},
        // "error: " with nothing after it is not a message; the line before it is.
        {"disk trouble\nevc: error: \n", "disk trouble"},
        // Control characters inside a line become blanks.
        {std::string("bad\tbyte\x01here\n"), "bad byte here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncoderLastMessageLine(c.output), c.line) << c.output;
}

TEST(EncoderMessage, AVeryLongLineIsCutWithoutSplittingACharacter) {
    std::string name;
    for (int i = 0; i < 200; ++i)
        name += "\xc3\xa9"; // é
    const std::string line = EncoderLastMessageLine("evc: error: cannot read " + name + "\n");
    ASSERT_LE(line.size(), 303u);
    EXPECT_TRUE(line.ends_with("..."));
    // Every character before the ellipsis is whole.
    const std::string text = line.substr(0, line.size() - 3);
    EXPECT_EQ(text.substr(0, 12), "cannot read ");
    EXPECT_EQ((text.size() - 12) % 2, 0u);
}

TEST(EncoderMessage, TheTailKeepsTheEndOfAnOutputAcrossItsChunks) {
    TOutputTail tail;
    tail.Add("evc: error: No space ");
    tail.Add("left on device\n");
    EXPECT_EQ(EncoderLastMessageLine(tail.Text()), "No space left on device");
    // A long run keeps only its end.
    for (int i = 0; i < 1000; ++i)
        tail.Add("frame=  250 q=4.5 size=     512kB time=10.0 bitrate= 419.4kbits/s\r");
    tail.Add("evc: error: cannot write the output\n");
    EXPECT_LE(tail.Text().size(), 4096u);
    EXPECT_EQ(EncoderLastMessageLine(tail.Text()), "cannot write the output");
    // An error line followed by more than the tail holds is still the message.
    tail.Add("evc: error: unknown option -q\n");
    tail.Add(std::string(5000, 'u') + "\nUsage: evc [options]\n");
    EXPECT_EQ(tail.Message(), "unknown option -q");
    tail.Add("evc: error: a later one\n");
    EXPECT_EQ(tail.Message(), "a later one");
    tail.Clear();
    EXPECT_EQ(tail.Text(), "");
    EXPECT_EQ(tail.Message(), "");
}
