#pragma once
// A collection of an automation object model (folders, items, attachments, archives, address books): a
// count and an item by index. Each object model counts from its own first index (1 in Outlook and
// GroupWise, 0 in Tobit David); an index outside the collection throws AutomationError.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/automation_error.h"

namespace harvelo::automation {

template <typename T>
class Collection {
 public:
  virtual ~Collection() = default;
  virtual int count() const = 0;
  virtual std::shared_ptr<T> item(int index) const = 0;
};

// A collection whose elements are made when they are asked for: `make` receives the position counted
// from 0. `name` names the collection in error messages.
template <typename T>
class IndexedCollection : public Collection<T> {
 public:
  using Maker = std::function<std::shared_ptr<T>(std::size_t position)>;

  IndexedCollection(std::size_t size, int firstIndex, std::string name, Maker make)
      : size_(size), firstIndex_(firstIndex), name_(std::move(name)), make_(std::move(make)) {}

  int count() const override { return static_cast<int>(size_); }

  std::shared_ptr<T> item(int index) const override {
    const long long position = static_cast<long long>(index) - firstIndex_;
    if (position < 0 || position >= static_cast<long long>(size_)) {
      throw AutomationError(name_ + ".Item(" + std::to_string(index) + "): no such item (the collection holds " +
                            std::to_string(size_) + ", counted from " + std::to_string(firstIndex_) + ")");
    }
    return make_(static_cast<std::size_t>(position));
  }

 private:
  std::size_t size_;
  int firstIndex_;
  std::string name_;
  Maker make_;
};

// A collection over elements made beforehand.
template <typename T>
std::shared_ptr<Collection<T>> listCollection(std::vector<std::shared_ptr<T>> elements, int firstIndex,
                                              std::string name) {
  auto shared = std::make_shared<std::vector<std::shared_ptr<T>>>(std::move(elements));
  const std::size_t size = shared->size();
  return std::make_shared<IndexedCollection<T>>(size, firstIndex, std::move(name),
                                                [shared](std::size_t position) { return (*shared)[position]; });
}

}  // namespace harvelo::automation
