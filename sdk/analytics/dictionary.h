#pragma once
// Text-to-text dictionary of the analytics plug-in: event data, custom data and user properties.
// Enumeration follows insertion order (a key keeps its place when its value is replaced; an erased
// key that is added again goes to the end). The dictionaries are small (events carry at most a
// handful of entries), so entries live in one vector and lookups are linear.

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Statlane {

class Dictionary {
public:
    using Entry = std::pair<std::string, std::string>;
    using const_iterator = std::vector<Entry>::const_iterator;

    Dictionary() = default;
    // A repeated key keeps its first place and takes the last value.
    Dictionary(std::initializer_list<Entry> entries) {
        for (const auto& [key, value] : entries) set(key, value);
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const Entry& front() const { return entries_.front(); }

    // end() when the key is absent.
    const_iterator find(std::string_view key) const {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == key) return it;
        return entries_.end();
    }
    bool contains(std::string_view key) const { return find(key) != end(); }

    // The value of a present key; std::out_of_range names the key otherwise.
    const std::string& at(std::string_view key) const {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("key not in dictionary: " + std::string(key));
        return it->second;
    }

    // Inserts an empty value at the end when the key is absent.
    std::string& operator[](std::string_view key) {
        for (auto& entry : entries_)
            if (entry.first == key) return entry.second;
        return entries_.emplace_back(std::string(key), std::string()).second;
    }

    // Insert or replace; a replaced key keeps its place.
    void set(std::string_view key, std::string value) { (*this)[key] = std::move(value); }

    // Insert a key that must be new; std::invalid_argument names a duplicate and changes nothing.
    void add(std::string_view key, std::string value) {
        if (contains(key))
            throw std::invalid_argument("an entry with the same key already exists: " + std::string(key));
        entries_.emplace_back(std::string(key), std::move(value));
    }

    // Whether the key was present.
    bool erase(std::string_view key) {
        auto it = find(key);
        if (it == end()) return false;
        entries_.erase(it);
        return true;
    }

    // Same entries in the same order.
    bool operator==(const Dictionary&) const = default;

private:
    std::vector<Entry> entries_;
};

}  // namespace Statlane
