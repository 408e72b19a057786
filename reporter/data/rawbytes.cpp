/*
 * A block checksum plus the raw writer and reader that feed every byte they move through it.
 * Checksum::Add mixes whole 64-byte blocks into eight 64-bit lanes and keeps a trailing partial
 * block in pending_ until later bytes complete it; Value folds the lanes, the byte total and the
 * pending bytes into one number without changing the state. RawWriter collects bytes in a buffer
 * and hands them to the AtomicFileWriter once 1 MiB has gathered or Flush is called. RawReader
 * takes its bytes from a file descriptor or from memory, sending small reads through a 64 KiB
 * buffer and large ones straight into their target, and sums each byte as it comes from the
 * source.
 */
#include "rawbytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace ravell {

namespace {

constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr quint64 kPrime3 = 0x165667B19E3779F9ULL;

// The count must lie in 1..63, or one of the shifts would reach 64; the only count used here is
// 29.
quint64 Rotate(quint64 x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// Final mixing: each xor-shift folds high bits into low ones and each multiply spreads them back
// up, so every input bit reaches the whole result.
quint64 Mix(quint64 h) {
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  return h ^ (h >> 32);
}

// Size of RawReader's refill buffer; a read of at least this many bytes skips the buffer.
constexpr qint64 kBufferBytes = 1 << 16;
// Largest piece a large read takes from the source at once, summed before the next piece is read.
constexpr qint64 kPieceBytes = 1 << 18;

}  // namespace

void Checksum::Add(const char* data, qint64 size) {
  if (size <= 0) return;
  total_ += size;
  // Tops up the held partial block first. Example: 60 bytes held and 10 added gives n = 4, the
  // block of 64 is summed, and the other 6 bytes go through the code below and end up held.
  if (pending_size_ > 0) {
    const qint64 n = std::min<qint64>(size, kBlock - pending_size_);
    std::memcpy(pending_ + pending_size_, data, static_cast<size_t>(n));
    pending_size_ += static_cast<int>(n);
    data += n;
    size -= n;
    if (pending_size_ < kBlock) return;
    pending_size_ = 0;
    // pending_size_ is zeroed first so the recursive call goes straight to the block loop; that
    // call adds kBlock to total_ again, which the next line takes back.
    Add(pending_, kBlock);
    total_ -= kBlock;
  }
  // The lanes in locals: stores through lanes_ could alias the bytes read.
  quint64 lanes[kLanes];
  std::memcpy(lanes, lanes_, sizeof lanes);
  for (; size >= kBlock; data += kBlock, size -= kBlock) {
    for (int i = 0; i < kLanes; ++i) {
      quint64 w;
      std::memcpy(&w, data + 8 * i, 8);
      lanes[i] = Rotate((lanes[i] ^ w) * kPrime1, 29);
    }
  }
  std::memcpy(lanes_, lanes, sizeof lanes);
  // Fewer than 64 bytes are left here; they wait in pending_ for the next call or for Value.
  std::memcpy(pending_, data, static_cast<size_t>(size));
  pending_size_ = static_cast<int>(size);
}

// total_ is part of the result, so inputs of different lengths whose lanes happen to match still
// differ; held bytes are folded in one by one.
quint64 Checksum::Value() const {
  quint64 h = static_cast<quint64>(total_);
  for (int i = 0; i < kLanes; ++i) h = (h ^ Mix(lanes_[i])) * kPrime1 + static_cast<quint64>(i);
  for (int i = 0; i < pending_size_; ++i) {
    h = (h ^ static_cast<unsigned char>(pending_[i])) * 0x100000001B3ULL;
  }
  return Mix(h);
}

void RawWriter::Bytes(const void* data, qint64 size) {
  const char* bytes = static_cast<const char*>(data);
  sum_.Add(bytes, size);
  buffer_.append(bytes, size);
  // Flushes at 1 MiB so the buffer stays bounded however much is written.
  if (buffer_.size() >= (1 << 20)) Flush();
}

void RawWriter::Text(const QString& text) {
  // A null text is written as -1 and an empty one as 0, so reading back keeps the two apart; the
  // units follow as raw UTF-16, two bytes each, in this machine's byte order.
  Value<qint32>(text.isNull() ? -1 : static_cast<qint32>(text.size()));
  Bytes(text.constData(), text.size() * 2);
}

void RawWriter::Texts(const QStringList& texts) {
  Value<qint32>(static_cast<qint32>(texts.size()));
  for (const QString& text : texts) Text(text);
}

void RawWriter::Flush() {
  file_.Append(buffer_);
  buffer_.clear();
}

// A negative limit counts as no bytes, so every read then fails.
RawReader::RawReader(int fd, qint64 limit) : fd_(fd), left_(std::max<qint64>(limit, 0)) {}

RawReader::RawReader(QByteArrayView bytes) : memory_(bytes), left_(bytes.size()) {}

// Reads from memory_ when there is no descriptor; a read on the descriptor that a signal
// interrupts is retried, and any other error comes back as -1.
qint64 RawReader::ReadSome(char* to, qint64 size) {
  if (fd_ < 0) {
    const qint64 n = std::min(size, memory_.size());
    if (n <= 0) return 0;
    std::memcpy(to, memory_.data(), static_cast<size_t>(n));
    memory_ = memory_.sliced(n);
    return n;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, to, static_cast<size_t>(size));
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool RawReader::Fits(qint64 count, qint64 size, qint64 most) {
  // Dividing left() by size, rather than multiplying count by size, keeps the check from
  // overflowing. Example: 10 bytes left and 4-byte elements allow a count of 2 but not 3, since 10
  // / 4 is 2.
  if (!ok_ || count < 0 || count > most || count > left() / size) ok_ = false;
  return ok_;
}

bool RawReader::Bytes(void* to, qint64 size) {
  // Checking against left() first means no read ever goes past the limit.
  if (!ok_ || size < 0 || size > left()) {
    ok_ = false;
    return false;
  }
  if (size == 0) return true;
  char* out = static_cast<char*>(to);
  const qint64 buffered = std::min<qint64>(size, end_ - next_);
  if (buffered > 0) {
    std::memcpy(out, next_, static_cast<size_t>(buffered));
    next_ += buffered;
    out += buffered;
    size -= buffered;
    if (size == 0) return true;
  }
  // The buffer is empty here, and size is at most left_, so want is at least size and one refill
  // covers the whole request.
  if (size < kBufferBytes) {
    // Small values: fill the buffer and take them from it.
    buffer_.resize(static_cast<size_t>(kBufferBytes));
    const qint64 want = std::min(kBufferBytes, left_);
    qint64 got = 0;
    while (got < want) {
      const qint64 n = ReadSome(buffer_.data() + got, want - got);
      if (n <= 0) break;
      got += n;
    }
    // A short refill, whether from the end of the source or from an error, fails the reader for
    // good.
    if (got != want) {
      ok_ = false;
      return false;
    }
    sum_.Add(buffer_.data(), got);
    left_ -= got;
    next_ = buffer_.data();
    end_ = next_ + got;
    std::memcpy(out, next_, static_cast<size_t>(size));
    next_ += size;
    return true;
  }
  // A whole array: read into its place and summed there, a piece at a time
  // while the piece is still in the cache.
  qint64 got = 0;
  while (got < size) {
    const qint64 n = ReadSome(out + got, std::min(size - got, kPieceBytes));
    if (n <= 0) {
      ok_ = false;
      return false;
    }
    sum_.Add(out + got, n);
    got += n;
  }
  left_ -= size;
  return true;
}

QString RawReader::Text() {
  // A stored -1 gives a null text; Fits checks two bytes per unit against the bytes left before
  // the text is allocated.
  const qint32 size = Value<qint32>();
  if (size == -1 || !ok_) return QString();
  if (!Fits(size, 2, std::numeric_limits<qint32>::max())) return QString();
  QString text(size, Qt::Uninitialized);
  if (!Bytes(text.data(), qint64{size} * 2)) return QString();
  return text;
}

QStringList RawReader::Texts() {
  const qint32 count = Value<qint32>();
  QStringList texts;
  // Each text takes at least its 4-byte length, so a count needing more than the bytes left fails
  // before anything is reserved.
  if (!Fits(count, 4, std::numeric_limits<qint32>::max())) return texts;
  texts.reserve(count);
  for (qint32 i = 0; i < count && ok_; ++i) texts << Text();
  return texts;
}

}  // namespace ravell
