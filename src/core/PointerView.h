#pragma once
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace Util
{
// What an owner shows of its list of owned objects (a vector of unique_ptr)
// to code that only uses them: the objects as plain pointers, in list order,
// without the ownership.  The view reads the owner's list as it is at each
// access (size, index), so a loop by index sees what was added meanwhile.
template <class T>
class PointerView
{
public:
  using Owned = std::vector<std::unique_ptr<T>>;
  using value_type = T*;
  using size_type = std::size_t;

  class const_iterator
  {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T*;

    const_iterator() = default;
    explicit const_iterator(typename Owned::const_iterator at) : m_At(at) {}

    T* operator*() const { return m_At->get(); }
    T* operator[](difference_type n) const { return m_At[n].get(); }
    const_iterator& operator++()
    {
      ++m_At;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(m_At++); }
    const_iterator& operator--()
    {
      --m_At;
      return *this;
    }
    const_iterator operator--(int) { return const_iterator(m_At--); }
    const_iterator& operator+=(difference_type n)
    {
      m_At += n;
      return *this;
    }
    const_iterator& operator-=(difference_type n)
    {
      m_At -= n;
      return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b)
    {
      return a.m_At - b.m_At;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b)
    {
      return a.m_At == b.m_At;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b)
    {
      return a.m_At != b.m_At;
    }
    friend bool operator<(const const_iterator& a, const const_iterator& b)
    {
      return a.m_At < b.m_At;
    }

  private:
    typename Owned::const_iterator m_At;
  };
  using iterator = const_iterator;

  explicit PointerView(const Owned& owned) : m_Owned(&owned) {}

  const_iterator begin() const { return const_iterator(m_Owned->begin()); }
  const_iterator end() const { return const_iterator(m_Owned->end()); }
  std::size_t size() const { return m_Owned->size(); }
  bool empty() const { return m_Owned->empty(); }
  T* operator[](std::size_t index) const { return (*m_Owned)[index].get(); }
  T* front() const { return m_Owned->front().get(); }
  T* back() const { return m_Owned->back().get(); }

  // The pointers as they are now, kept apart from later changes of the list.
  std::vector<T*> ToVector() const { return std::vector<T*>(begin(), end()); }

private:
  const Owned* m_Owned;
};
}
