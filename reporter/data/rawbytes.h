#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstring>
#include <type_traits>
#include <vector>

#include "common/atomicfile.h"

namespace ravell {

// Finds damage, not tampering: eight independent lanes, one multiply per
// word, so tens of megabytes cost a few milliseconds. Each step is a
// bijection of its lane for a given word and of the word for a given lane,
// so any one changed word always changes the sum.
class Checksum {
 public:
  void Add(const char* data, qint64 size);
  quint64 Value() const;

 private:
  static constexpr int kLanes = 8;
  static constexpr int kBlock = 8 * kLanes;
  quint64 lanes_[kLanes] = {0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL, 0xA4093822299F31D0ULL,
                            0x082EFA98EC4E6C89ULL, 0x452821E638D01377ULL, 0xBE5466CF34E90C6CULL,
                            0xC0AC29B7C97C50DDULL, 0x3F84D5B5B5470917ULL};
  qint64 total_ = 0;
  char pending_[kBlock] = {};
  int pending_size_ = 0;
};

// Values and whole arrays as the machine holds them, summed as they go: the
// form of a cache that only this program on this machine reads back (the
// reader's first value tells a machine of the other byte order).
class RawWriter {
 public:
  explicit RawWriter(AtomicFileWriter& file) : file_(file) {}
  void Bytes(const void* data, qint64 size);
  template <class T>
  void Value(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&value, sizeof value);
  }
  // A count, then the elements.
  template <class T>
  void Array(const T* data, qint64 count) {
    Value<qint64>(count);
    Bytes(data, count * static_cast<qint64>(sizeof(T)));
  }
  // -1 for a null text, else its length in UTF-16 units, then the units.
  void Text(const QString& text);
  void Texts(const QStringList& texts);
  void Flush();
  const Checksum& sum() const { return sum_; }

 private:
  AtomicFileWriter& file_;
  QByteArray buffer_;
  Checksum sum_;
};

// Reads what RawWriter wrote from the next `limit` bytes of an open file
// descriptor, or from bytes in memory: small values through a buffer, large
// arrays straight into where they are kept. Any count is checked against the
// bytes left before anything is allocated for it; after the first failure
// every read fails. No QObject: it may run on any thread.
class RawReader {
 public:
  RawReader(int fd, qint64 limit);
  explicit RawReader(QByteArrayView bytes);
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  // Bytes not read yet.
  qint64 left() const { return left_ + (end_ - next_); }
  bool Bytes(void* to, qint64 size);
  template <class T>
  T Value() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value{};
    if (!Bytes(&value, sizeof value)) return T{};
    return value;
  }
  // A count of at most `most` elements, then the elements.
  template <class T>
  bool Array(std::vector<T>* out, qint64 most) {
    const qint64 count = Value<qint64>();
    if (!Fits(count, sizeof(T), most)) return false;
    out->resize(static_cast<size_t>(count));
    return Bytes(out->data(), count * static_cast<qint64>(sizeof(T)));
  }
  // True when `count` elements of `size` bytes may follow; fails the reader otherwise.
  bool Fits(qint64 count, qint64 size, qint64 most);
  QString Text();
  QStringList Texts();
  const Checksum& sum() const { return sum_; }

 private:
  // Up to `size` bytes from the source; 0 at its end, -1 on an error.
  qint64 ReadSome(char* to, qint64 size);
  int fd_ = -1;
  QByteArrayView memory_;
  qint64 left_;  // in the source, past the buffer
  bool ok_ = true;
  std::vector<char> buffer_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  Checksum sum_;
};

}  // namespace ravell
