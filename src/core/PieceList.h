#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace Util
{
// A list that only grows, for records noted one after the other (a reader's
// places): it holds its elements in pieces that double in size, 16 elements
// first, so that an append allocates only when a piece fills (a few times
// in all), moves nothing added before, and a short list stays small.  The
// piece and place of an index are found from its highest bit.
template <class T>
class PieceList
{
  static_assert(std::is_trivial<T>::value, "the pieces hold plain records");

public:
  std::uint32_t Size() const { return m_Size; }

  // Adds the element made of the values (an aggregate's fields); its index.
  template <class... Values>
  std::uint32_t Add(Values&&... values)
  {
    const Where at = Find(m_Size);
    if (at.offset == 0)
    {
      // Left uninitialised (the elements are plain records, each written
      // when added): a large piece's pages are touched only as it fills.
      m_Pieces[at.piece].reset(new T[kFirst << at.piece]);
    }
    m_Pieces[at.piece][at.offset] = T{std::forward<Values>(values)...};
    return m_Size++;
  }

  T& operator[](std::uint32_t index)
  {
    const Where at = Find(index);
    return m_Pieces[at.piece][at.offset];
  }
  const T& operator[](std::uint32_t index) const
  {
    const Where at = Find(index);
    return m_Pieces[at.piece][at.offset];
  }

private:
  static constexpr unsigned kFirstBits = 4;
  static constexpr std::size_t kFirst = std::size_t(1) << kFirstBits;

  struct Where
  {
    unsigned piece;
    std::size_t offset;
  };

  // Piece p holds the indices from 16 * (2^p - 1) on, 16 * 2^p of them.
  static Where Find(std::uint32_t index)
  {
    const std::uint64_t shifted = std::uint64_t(index) + kFirst;
    const auto top = static_cast<unsigned>(63 - __builtin_clzll(shifted));
    return Where{top - kFirstBits, static_cast<std::size_t>(shifted - (std::uint64_t(1) << top))};
  }

  // Enough pieces for every index a 32-bit count reaches.
  std::unique_ptr<T[]> m_Pieces[33 - kFirstBits];
  std::uint32_t m_Size = 0;
};
}
