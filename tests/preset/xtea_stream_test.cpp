/*
 * Pins down the XTEA block function and the two cipher streams built on it, from fixed block
 * answers up to stream errors. Pattern() supplies the plaintext. It goes through Encipher() and
 * Decipher(), or through a stream driven by hand where the order of writes, Close() and errors
 * matters. The enciphered vector masks the first eight bytes, and a block of ciphertext then
 * decides the mask of the next block, so the output is as long as the input. A partial block is
 * held back until Close() or destruction, so a sink is complete after that and not before.
 */
#include "preset/xtea_stream.h"

#include <gtest/gtest.h>

#include <numeric>

#include "preset/test_streams.h"

namespace hlv::test {
namespace {

const uint32_t TEST_KEY[4] = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
const uint8_t TEST_IV[8] = {0xA5, 0x00, 0x11, 0xFF, 0x42, 0x24, 0x80, 0x7E};

// The step of 37 is odd, so the bytes run through all 256 values before they repeat: 11, 48, 85
// and so on. Within that span no two blocks are alike, and a swapped or skipped block shows up in
// a comparison.
Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = uint8_t(i * 37 + 11);
  return b;
}

// XTEA vectors are usually given with big-endian words; the block function
// takes little-endian halves, so go through the words.
struct KnownAnswer {
  uint32_t key[4];
  uint32_t plain[2];
  uint32_t cipher[2];
};

TEST(XteaBlock, KnownAnswers) {
  const KnownAnswer cases[] = {
      {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, {0x41424344, 0x45464748}, {0x497DF3D0, 0x72612CB5}},
      {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, {0x41414141, 0x41414141}, {0xE78F2D13, 0x744341D8}},
      {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, {0x5A5B6E27, 0x8948D77F}, {0x41414141, 0x41414141}},
      {{0, 0, 0, 0}, {0x41424344, 0x45464748}, {0xA0390589, 0xF8B8EFA5}},
      {{0, 0, 0, 0}, {0x41414141, 0x41414141}, {0xED23375A, 0x821A8C2D}},
      {{0, 0, 0, 0}, {0x70E1225D, 0x6E4E7655}, {0x41414141, 0x41414141}},
  };
  for (const KnownAnswer& c : cases) {
    uint8_t block[8];
    // The low byte of a word goes first: 0x41424344 is stored as 44 43 42 41. With the high byte
    // first the function would see other halves and the table's words would not match.
    for (int h = 0; h < 2; ++h)
      for (int i = 0; i < 4; ++i)
        block[4 * h + i] = uint8_t(c.plain[h] >> (8 * i));
    XteaEncipherBlock(c.key, block);
    for (int h = 0; h < 2; ++h) {
      // Widening before the shift matters: a byte promoted to int and shifted by 24 could run into
      // the sign bit.
      const uint32_t got = uint32_t(block[4 * h]) | uint32_t(block[4 * h + 1]) << 8 |
                           uint32_t(block[4 * h + 2]) << 16 | uint32_t(block[4 * h + 3]) << 24;
      EXPECT_EQ(got, c.cipher[h]) << std::hex << "plain " << c.plain[0] << c.plain[1] << " half " << h;
    }
  }
}

// ---------------------------------------------------------------------------

struct RoundTripCase {
  // Null, here or for iv, selects the value in XteaDefaults.
  const uint32_t* key;
  const uint8_t* iv;
};

class XteaRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(XteaRoundTrip, EveryLengthComesBackWithCiphertextOfTheSameLength) {
  // Covers empty input, both sides of the block boundary, and 273 = 34 * 8 + 1, a long run that
  // ends in a one-byte partial block.
  for (size_t n : {0, 1, 7, 8, 9, 273}) {
    const Bytes plain = Pattern(n);
    const Bytes cipher = Encipher(plain, GetParam().key, GetParam().iv);
    ASSERT_EQ(cipher.size(), n);
    // Shorter outputs may equal their input: the empty one must, and a single byte is unchanged
    // whenever its mask byte happens to be 0.
    if (n >= 8) {
      EXPECT_NE(cipher, plain) << n;
    }
    EXPECT_EQ(Decipher(cipher, GetParam().key, GetParam().iv), plain) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(KeysAndVectors, XteaRoundTrip,
                         ::testing::Values(RoundTripCase{nullptr, nullptr}, RoundTripCase{TEST_KEY, TEST_IV},
                                           RoundTripCase{TEST_KEY, nullptr}));

TEST(XteaOutput, KeyAndVectorChangeTheCiphertext) {
  const Bytes plain = Pattern(16);
  const Bytes base = Encipher(plain, TEST_KEY, TEST_IV);
  // Replaces one of the two at a time, so a stream that ignored either its key or its vector would
  // give the base text again and fail.
  EXPECT_NE(Encipher(plain, nullptr, TEST_IV), base);
  EXPECT_NE(Encipher(plain, TEST_KEY, nullptr), base);
  EXPECT_EQ(Encipher(plain, XteaDefaults::KEY, XteaDefaults::IV), Encipher(plain));
}

TEST(XteaOutput, DefaultVectorKeystreamIsTheEncipheredZeroBlock) {
  // The cast gives both list elements the type const uint32_t*; a bare nullptr beside an array
  // would leave the loop's list type undeducible.
  for (const uint32_t* key : {static_cast<const uint32_t*>(nullptr), TEST_KEY}) {
    uint8_t expected[8] = {};
    XteaEncipherBlock(key ? key : XteaDefaults::KEY, expected);
    // XOR with zero bytes leaves the mask itself in the output, so the stream's first mask can be
    // compared directly with the block function.
    EXPECT_EQ(Encipher(Bytes(8, 0), key, nullptr), Bytes(expected, expected + 8));
  }
}

TEST(XteaOutput, WriteSizesDoNotChangeTheCiphertext) {
  const Bytes plain = Pattern(273);
  const Bytes whole = Encipher(plain, TEST_KEY, TEST_IV);
  // Sizes 3 and 13 make writes straddle block boundaries, 8 falls exactly on them, and its last
  // write is the single byte 273 - 272.
  for (size_t chunk : {1, 3, 8, 13}) {
    wxMemoryOutputStream sink;
    {
      // The inner scope ends the cipher stream before the sink is read. Nothing here calls
      // Close(), so the last byte reaches the sink through the destructor.
      XteaOutputStream cipher(sink, TEST_KEY, TEST_IV);
      for (size_t i = 0; i < plain.size(); i += chunk)
        cipher.Write(plain.data() + i, std::min(chunk, plain.size() - i));
    }
    EXPECT_EQ(ToBytes(sink), whole) << "chunk " << chunk;
  }
}

TEST(XteaOutput, NothingWrittenGivesNothing) {
  wxMemoryOutputStream sink;
  {
    XteaOutputStream cipher(sink);
    // With no byte pending, closing must succeed without emitting padding or a header, and the
    // destructor must not add any later.
    EXPECT_TRUE(cipher.Close());
    EXPECT_EQ(sink.GetSize(), 0u);
  }
  EXPECT_EQ(sink.GetSize(), 0u);
}

TEST(XteaOutput, PartialBlockWaitsForCloseAndIsWrittenOnce) {
  FailingOutputStream sink(1000);
  {
    XteaOutputStream cipher(sink);
    const Bytes plain = Pattern(11);
    cipher.Write(plain.data(), plain.size());
    EXPECT_EQ(cipher.LastWrite(), 11u);
    EXPECT_EQ(sink.written.size(), 8u);  // only the full block so far
    EXPECT_TRUE(cipher.Close());
    EXPECT_EQ(sink.written.size(), 11u);
    // A second Close() succeeds and writes nothing, since the three pending bytes have already
    // gone out.
    EXPECT_TRUE(cipher.Close());
    // Anything after the final partial block would be out of step.
    cipher.Write(plain.data(), 1);
    EXPECT_EQ(cipher.LastWrite(), 0u);
    EXPECT_EQ(cipher.GetLastError(), wxSTREAM_WRITE_ERROR);
  }
  EXPECT_EQ(sink.written.size(), 11u);
  // One call carried the full block of 8, the other the last 3 bytes. A third would mean that the
  // repeated Close() or the destructor wrote again.
  EXPECT_EQ(sink.calls, 2);
}

// ---------------------------------------------------------------------------

TEST(XteaInput, ShortLastBlockReadsBackThenEnds) {
  // These lengths leave 1 and 7 bytes after the first block, the shortest and longest partial
  // blocks.
  for (size_t n : {9, 15}) {
    const Bytes plain = Pattern(n);
    const Bytes cipher = Encipher(plain, TEST_KEY, TEST_IV);

    wxMemoryInputStream source(cipher.data(), cipher.size());
    XteaInputStream in(source, TEST_KEY, TEST_IV);
    Bytes got;
    uint8_t byte = 0;
    // Reading byte by byte makes the stream keep its place inside a block between calls.
    while (in.Read(&byte, 1).LastRead() == 1)
      got.push_back(byte);
    EXPECT_EQ(got, plain) << n;
    EXPECT_EQ(in.GetLastError(), wxSTREAM_EOF) << n;
    EXPECT_EQ(in.Read(&byte, 1).LastRead(), 0u);
  }
}

TEST(XteaInput, LargeReadStopsAtTheEndWithEof) {
  const Bytes cipher = Encipher(Pattern(15));
  wxMemoryInputStream source(cipher.data(), cipher.size());
  XteaInputStream in(source);
  uint8_t buffer[32];
  // A request past the end delivers what there is and reports the end in the same call, with no
  // further read needed.
  EXPECT_EQ(in.Read(buffer, sizeof buffer).LastRead(), 15u);
  EXPECT_EQ(in.GetLastError(), wxSTREAM_EOF);
  EXPECT_TRUE(std::equal(buffer, buffer + 15, Pattern(15).begin()));
}

TEST(XteaInput, FlippedBitStaysLocalThenGarblesOneBlock) {
  const Bytes plain = Pattern(40);
  const Bytes cipher = Encipher(plain, TEST_KEY, TEST_IV);
  for (size_t j : {0, 3, 7, 8, 13, 31}) {
    Bytes damaged = cipher;
    damaged[j] ^= 0x10;
    const Bytes got = Decipher(damaged, TEST_KEY, TEST_IV);
    ASSERT_EQ(got.size(), plain.size());
    // First index after the damaged block. For j = 13 it is 16: byte 13 has its bit flipped, bytes
    // 16 to 23 are garbled, and 24 to 39 come back intact. The largest j, 31, gives 32, so the
    // garbled block still fits in the 40 bytes.
    const size_t blockEnd = (j / 8 + 1) * 8;
    for (size_t i = 0; i < blockEnd; ++i)
      EXPECT_EQ(got[i], i == j ? plain[i] ^ 0x10 : plain[i]) << "flip " << j << " byte " << i;
    EXPECT_FALSE(std::equal(got.begin() + long(blockEnd), got.begin() + long(blockEnd + 8),
                            plain.begin() + long(blockEnd)))
        << "flip " << j;
    for (size_t i = blockEnd + 8; i < plain.size(); ++i)
      EXPECT_EQ(got[i], plain[i]) << "flip " << j << " byte " << i;
  }
}

TEST(XteaInput, PeekShowsPlaintext) {
  const Bytes cipher = Encipher(Pattern(3));
  wxMemoryInputStream source(cipher.data(), cipher.size());
  XteaInputStream in(source);
  EXPECT_EQ(uint8_t(in.Peek()), Pattern(3)[0]);
  uint8_t buffer[3];
  // Peeking must not use up the byte: the read still gets all three, beginning with the one
  // already seen.
  EXPECT_EQ(in.Read(buffer, 3).LastRead(), 3u);
  EXPECT_EQ(Bytes(buffer, buffer + 3), Pattern(3));
}

// ---------------------------------------------------------------------------

TEST(XteaErrors, FailedBlockWriteStopsAndSticks) {
  // Both kinds of failure must look the same from above, even though a short write leaves the sink
  // itself without an error.
  for (auto mode : {FailingOutputStream::ERROR_STATE, FailingOutputStream::SHORT_WRITE}) {
    FailingOutputStream sink(12, mode);  // the second block cannot fit
    XteaOutputStream cipher(sink);
    const Bytes plain = Pattern(20);
    cipher.Write(plain.data(), plain.size());
    EXPECT_EQ(cipher.LastWrite(), 15u) << "stops before the byte that completed the failed block";
    EXPECT_EQ(cipher.GetLastError(), wxSTREAM_WRITE_ERROR);
    // The count is kept to show that a failed stream leaves the sink alone: neither the next write
    // nor Close() may reach it, or bytes would follow a gap.
    const int calls = sink.calls;
    cipher.Write(plain.data(), plain.size());
    EXPECT_EQ(cipher.LastWrite(), 0u);
    EXPECT_FALSE(cipher.Close());
    EXPECT_EQ(sink.calls, calls);
  }
}

TEST(XteaErrors, FailedFinalPartialBlockIsReported) {
  FailingOutputStream sink(8);
  XteaOutputStream cipher(sink);
  const Bytes plain = Pattern(9);
  cipher.Write(plain.data(), plain.size());
  // The ninth byte is still pending and the first block filled the sink exactly, so the failure
  // can surface no earlier than Close(). A caller that skips checking Close() would miss it.
  EXPECT_TRUE(cipher.IsOk());
  EXPECT_FALSE(cipher.Close());
  EXPECT_EQ(cipher.GetLastError(), wxSTREAM_WRITE_ERROR);
}

TEST(XteaErrors, ReadErrorBelowBecomesTheStreamsError) {
  const Bytes plain = Pattern(16);
  FailingInputStream source(Encipher(plain));
  XteaInputStream in(source);
  uint8_t buffer[24];
  in.Read(buffer, sizeof buffer);
  // The 16 bytes that arrived before the failure are still delivered and counted, while the error
  // is kept apart from an ordinary end of stream.
  EXPECT_EQ(in.LastRead(), 16u);
  EXPECT_EQ(Bytes(buffer, buffer + 16), plain);
  EXPECT_EQ(in.GetLastError(), wxSTREAM_READ_ERROR);
}

}  // namespace
}  // namespace hlv::test
