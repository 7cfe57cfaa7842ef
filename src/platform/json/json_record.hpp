// Typed JSON records: a record names its keys once (JsonRecord<T>) and is then read
// strictly, in object or array form, and written in the engine's layout.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/json/json_error.hpp"
#include "platform/json/json_reader.hpp"
#include "platform/json/json_writer.hpp"

namespace quorvane {

// One key of a record and the member it fills. A member of type std::optional is an
// optional key (absent or null both mean not given); any other member is required.
template <class T, class M>
struct JsonField {
  // A view that owns nothing: the key's text must outlive the record's static `fields`, as a
  // string literal does.
  std::string_view key;
  M T::*member;
};

// Both types are deduced from the member pointer, so each entry of a `fields` tuple keeps its own
// member type and the matching branch of read and write is chosen at compile time.
template <class T, class M>
constexpr JsonField<T, M> json_field(std::string_view key, M T::*member) {
  return {key, member};
}

// Specialised for every record type with:
//   static constexpr std::string_view name;   // "ConfigFsJSON"
//   static constexpr auto fields = std::tuple{json_field(...), ...};  // declaration order
template <class T>
struct JsonRecord;

namespace json_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};

// Matches only vectors with the default allocator; a vector with another one falls through to the
// record branch and stops the build there.
template <class T>
struct IsVector : std::false_type {};
template <class U>
struct IsVector<std::vector<U>> : std::true_type {};

using StringToString = std::unordered_map<std::string, std::string>;

// The primary JsonRecord is only declared, so naming its members makes this false, not ill-formed,
// for a type without a specialisation. The specialisation must be visible before the type is first
// tested here.
template <class T>
concept Record = requires {
  JsonRecord<T>::name;
  JsonRecord<T>::fields;
};

template <class T>
constexpr std::size_t field_count() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(JsonRecord<T>::fields)>>;
}

// The record's keys in declaration order.
template <class T>
inline constexpr auto record_keys =
    std::apply([](const auto&... field) { return std::array<std::string_view, sizeof...(field)>{field.key...}; },
               JsonRecord<T>::fields);

// Calls f with the field at a run-time index.
template <class T, class F>
void with_field(std::size_t index, F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((I == index ? (f(std::get<I>(JsonRecord<T>::fields)), 0) : 0), ...);
  }(std::make_index_sequence<field_count<T>()>());
}

// Gives the words after "expected" in an invalid type error. Optionals have no case, since read
// unwraps them before asking.
template <class T>
std::string expected_text() {
  if constexpr (std::is_same_v<T, std::string>) {
    return "a string";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "a boolean";
  } else if constexpr (std::is_same_v<T, StringToString>) {
    return "a map";
  } else if constexpr (IsVector<T>::value) {
    return "a sequence";
  } else {
    static_assert(Record<T>, "not a JSON record type");
    return fmt::format("struct {}", JsonRecord<T>::name);
  }
}

template <class T>
std::string array_form_text() {
  constexpr std::size_t n = field_count<T>();
  return fmt::format("struct {} with {} element{}", JsonRecord<T>::name, n, n == 1 ? "" : "s");
}

// Declared ahead because the two call each other: read_record reads each member through read,
// which comes back to read_record for a nested record.
template <class T>
JsonStatus read(JsonReader& reader, T& out);

// Chooses the object or the array form by the first byte. Members are filled as they are read, so
// after an error `out` may be partly changed.
template <class T>
JsonStatus read_record(JsonReader& reader, T& out) {
  constexpr std::size_t n = field_count<T>();
  const auto next = reader.peek_value();
  if (!next) return std::unexpected(next.error());

  if (*next == '{') {
    if (auto status = reader.enter_container(); !status) return status;
    std::array<bool, n> seen{};
    // Carries the field index from the key callback to the value callback, which read_members
    // calls in turn for each member.
    std::size_t current = n;  // n: the key is not one of the record's
    auto status = reader.read_members(
        [&](std::string key) -> JsonStatus {
          current = static_cast<std::size_t>(std::find(record_keys<T>.begin(), record_keys<T>.end(), key) -
                                             record_keys<T>.begin());
          // An unknown key is accepted and may repeat. This return must come before the test of
          // `seen`, which has no slot n.
          if (current == n) return {};
          if (seen[current]) {
            // The reader has gone on to the colon's white space when the repeat is noticed.
            reader.peek();
            return std::unexpected(reader.error(fmt::format("duplicate field `{}`", key)));
          }
          // Set by the key alone, so an optional key given first as null and then with a value is
          // still a duplicate.
          seen[current] = true;
          return {};
        },
        [&]() -> JsonStatus {
          if (current == n) return reader.skip_value();
          JsonStatus result;
          with_field<T>(current, [&](const auto& field) { result = read(reader, out.*field.member); });
          return result;
        });
    if (!status) return status;
    JsonStatus result;
    // Runs once the closing brace is read, and stops at the first missing key in declaration
    // order. An absent optional is left as the caller initialised it.
    for (std::size_t i = 0; i < n && result; ++i) {
      with_field<T>(i, [&](const auto& field) {
        using Member = std::remove_cvref_t<decltype(out.*field.member)>;
        if (!IsOptional<Member>::value && !seen[i]) {
          result = std::unexpected(reader.error(fmt::format("missing field `{}`", field.key)));
        }
      });
    }
    return result;
  }

  if (*next == '[') {
    if (auto status = reader.enter_container(); !status) return status;
    // Elements are matched to fields by position, so an optional field needs its element too, with
    // null for not given.
    for (std::size_t i = 0; i < n; ++i) {
      auto c = reader.peek();
      if (!c) return std::unexpected(reader.error("EOF while parsing a list"));
      // Here i is the number of elements already read: for two fields, `["a"]` reads one and then
      // meets `]` with i = 1, giving "invalid length 1". The bracket is read first so that the
      // error stands at it.
      if (*c == ']') {
        reader.advance();
        return std::unexpected(
            reader.error(fmt::format("invalid length {}, expected {}", i, array_form_text<T>())));
      }
      if (i > 0) {
        if (*c != ',') return std::unexpected(reader.error_at_next("expected `,` or `]`"));
        reader.advance();
        // Looks past the comma before reading the field, so `["a",]` is reported as a trailing
        // comma and not as a bad value.
        c = reader.peek();
        if (!c) return std::unexpected(reader.error("EOF while parsing a value"));
        if (*c == ']') return std::unexpected(reader.error_at_next("trailing comma"));
      }
      JsonStatus result;
      with_field<T>(i, [&](const auto& field) { result = read(reader, out.*field.member); });
      if (!result) return result;
    }
    auto c = reader.peek();
    if (!c) return std::unexpected(reader.error("EOF while parsing a list"));
    if (*c == ']') {
      reader.advance();
      reader.leave_container();
      return {};
    }
    // All n fields are filled, so a comma means either a trailing comma or an element too many.
    // For one field, `["a","b"]` reads the comma and fails at the second opening quote with
    // "trailing characters".
    if (*c == ',') {
      reader.advance();
      c = reader.peek();
      if (c && *c == ']') return std::unexpected(reader.error_at_next("trailing comma"));
    }
    return std::unexpected(reader.error_at_next("trailing characters"));
  }

  return std::unexpected(reader.invalid_type(expected_text<T>()));
}

template <class T>
JsonStatus read(JsonReader& reader, T& out) {
  if constexpr (IsOptional<T>::value) {
    const auto next = reader.peek_value();
    if (!next) return std::unexpected(next.error());
    // The first letter is enough to choose null; read_word then checks the whole word, so `nul`
    // fails, though `out` is already reset.
    if (*next == 'n') {
      out.reset();
      return reader.read_word("null");
    }
    // Read into a local value, so a failure inside it leaves `out` as it was.
    typename T::value_type value{};
    if (auto status = read(reader, value); !status) return status;
    out = std::move(value);
    return {};
  } else if constexpr (Record<T>) {
    return read_record(reader, out);
  } else {
    const auto next = reader.peek_value();
    if (!next) return std::unexpected(next.error());
    if constexpr (std::is_same_v<T, std::string>) {
      if (*next != '"') return std::unexpected(reader.invalid_type(expected_text<T>()));
      reader.advance();
      auto text = reader.read_string_body();
      if (!text) return std::unexpected(std::move(text.error()));
      out = std::move(*text);
      return {};
    } else if constexpr (std::is_same_v<T, bool>) {
      if (*next != 't' && *next != 'f') return std::unexpected(reader.invalid_type(expected_text<T>()));
      out = *next == 't';
      return reader.read_word(out ? "true" : "false");
    } else if constexpr (std::is_same_v<T, StringToString>) {
      if (*next != '{') return std::unexpected(reader.invalid_type(expected_text<T>()));
      if (auto status = reader.enter_container(); !status) return status;
      out.clear();
      // Holds the name between the two callbacks; it is moved into the map once its value has been
      // read.
      std::string key;
      return reader.read_members(
          [&](std::string name) -> JsonStatus {
            key = std::move(name);
            return {};
          },
          [&]() -> JsonStatus {
            std::string value;
            if (auto status = read(reader, value); !status) return status;
            // A repeated member name keeps the later value.
            out.insert_or_assign(std::move(key), std::move(value));
            return {};
          });
    } else {
      static_assert(IsVector<T>::value, "unsupported JSON member type");
      if (*next != '[') return std::unexpected(reader.invalid_type(expected_text<T>()));
      if (auto status = reader.enter_container(); !status) return status;
      out.clear();
      return reader.read_elements([&]() -> JsonStatus {
        // The element is added first and read in place, so a failed read leaves an unfinished last
        // element in `out`.
        out.emplace_back();
        return read(reader, out.back());
      });
    }
  }
}

// Takes the same member types as read, but writes records in object form only.
template <class T>
void write(JsonWriter& writer, const T& value) {
  if constexpr (IsOptional<T>::value) {
    if (value) {
      write(writer, *value);
    } else {
      // The key is written even when there is no value; read takes the null back as not given.
      writer.null();
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    writer.string(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    writer.boolean(value);
  } else if constexpr (std::is_same_v<T, StringToString>) {
    // Members in name order, so the same map always gives the same text.
    std::vector<const std::pair<const std::string, std::string>*> members;
    for (const auto& member : value) members.push_back(&member);
    // Sorts pointers into the map, so no string is copied; names are unique, so no two compare
    // equal.
    std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
    writer.begin_object();
    for (const auto* member : members) {
      writer.key(member->first);
      writer.string(member->second);
    }
    writer.end_object();
  } else if constexpr (IsVector<T>::value) {
    writer.begin_array();
    for (const auto& element : value) write(writer, element);
    writer.end_array();
  } else {
    static_assert(Record<T>, "unsupported JSON member type");
    writer.begin_object();
    // The comma fold runs left to right, which puts each key directly before its value and keeps
    // declaration order.
    std::apply(
        [&](const auto&... field) {
          ((writer.key(field.key), write(writer, value.*field.member)), ...);
        },
        JsonRecord<T>::fields);
    writer.end_object();
  }
}

}  // namespace json_detail

// Reads a whole document holding one record and nothing after it but white space.
template <class T>
std::expected<T, JsonError> read_json_record(std::string_view text) {
  JsonReader reader(text);
  T record{};
  if (auto status = json_detail::read(reader, record); !status) return std::unexpected(std::move(status.error()));
  // Must follow the read: a complete record followed by more text, such as `{} 1`, fails only
  // here.
  if (auto status = reader.finish(); !status) return std::unexpected(std::move(status.error()));
  return record;
}

// The record's text in the engine's layout, keys in declaration order, absent values null.
template <class T>
std::string write_json_record(const T& record) {
  JsonWriter writer;
  json_detail::write(writer, record);
  return writer.text();
}

}  // namespace quorvane
