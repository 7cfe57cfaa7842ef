// A seeded generator of HTML and JSX sources written with spells, for the benchmarks: a
// vocabulary of a few thousand spells used with heavy repetition, amid ordinary markup and text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/spell/property_abbreviations.hpp"

namespace quorvane::bench {

// Fills a fixed vocabulary and its popularity weights once, in the constructor, then composes
// pages and modules by appending random blocks until a requested size is reached. Attribute values
// come from class_list(), which draws mostly on the weighted spell(), while visible text comes
// from prose(). All draws advance the one engine rng_, so an output depends on the seed and on
// every call made before it. The same seed repeats the same corpus within one build, but the
// standard distributions may give other sequences under another standard library.
class CorpusGenerator {
 public:
  // The vocabulary must hold at least one spell: a distribution over no weights still yields index
  // 0, which spell() uses to index spells_.
  explicit CorpusGenerator(std::uint32_t seed, std::size_t vocabulary = 3000) : rng_(seed) {
    const std::vector<std::string> values = {"0",     "1rem",  "2px",  "50%",  "auto", "none", "red",  "#fff",
                                             "#1e90ff", "flex", "grid", "1px_solid_#ddd", "center", "$brand",
                                             "100vh", "0_auto", "bold", "1.5",  "var(--gap)", "mfs(1rem,2rem)"};
    // Repeated empty strings set the odds: three of eight spells get no area, five of eight no
    // focus and three of seven no effect.
    const std::vector<std::string> areas = {"", "", "", "sm__", "md__", "lg__", "xl__", "2xl__"};
    const std::vector<std::string> effects = {"", "", "", "hover:", "focus:", "active:", "focus,hover:"};
    const std::vector<std::string> focuses = {"", "", "", "", "", "{_>_p}", "{:first-child}", "{[data-open]}"};
    while (spells_.size() < vocabulary) {
      const auto& property = PROPERTY_ABBREVIATIONS[pick(PROPERTY_ABBREVIATIONS.size())];
      std::string spell = areas[pick(areas.size())] + focuses[pick(focuses.size())] + effects[pick(effects.size())];
      spell += pick(3) == 0 ? property.full_name : property.alias;
      spell += '=';
      spell += values[pick(values.size())];
      // Duplicates are kept, so the number of distinct spells can be lower than the vocabulary
      // size.
      spells_.push_back(std::move(spell));
    }
    // Zipf-like use: a few spells everywhere, a long tail seldom.
    std::vector<double> weights;
    // The distribution normalises these weights itself. The first spell is drawn ten times as
    // often as the tenth; with 3000 spells it takes about 12% of the draws.
    for (std::size_t i = 0; i < spells_.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
    popularity_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }

  // An HTML page of roughly `bytes` bytes.
  std::string html(std::size_t bytes) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n"
                      "  <title>Dashboard</title>\n  <link rel=\"stylesheet\" href=\"/dist/app.css\">\n</head>\n<body>\n";
    // The size is checked only between blocks, so the page overshoots by part of the last block
    // plus the closing tags and never falls short.
    while (out.size() < bytes) {
      // One draw picks the block: 0 to 4 a div, 5 or 6 a section without classes, 7 a q!
      // paragraph, 8 or 9 a list.
      const std::size_t kind = pick(10);
      if (kind < 5) {
        out += "  <div class=\"" + class_list() + "\" id=\"block-" + std::to_string(pick(1000)) + "\">\n";
        out += "    <p class=\"" + class_list() + "\">" + prose() + "</p>\n";
        out += "    <a href=\"/items/" + std::to_string(pick(5000)) + "\" class='" + class_list() + "'>Open</a>\n";
        out += "  </div>\n";
      } else if (kind < 7) {
        out += "  <section data-section=\"" + std::to_string(pick(50)) + "\">\n    <h2>" + prose() + "</h2>\n";
        out += "    <p>" + prose() + " " + prose() + "</p>\n  </section>\n";
      } else if (kind < 8) {
        out += "  <p>q!" + spell() + "--" + spell() + "--" + spell() + ";</p>\n";
      } else {
        out += "  <ul class=\"" + class_list() + "\">\n";
        // n is drawn once in the initialiser, giving 2 to 6 items; a draw in the condition would
        // change the limit at each step.
        for (std::size_t i = 0, n = 2 + pick(5); i < n; ++i) {
          out += "    <li class=\"" + class_list() + "\">" + prose() + "</li>\n";
        }
        out += "  </ul>\n";
      }
    }
    out += "</body>\n</html>\n";
    return out;
  }

  // A JSX module of roughly `bytes` bytes.
  std::string jsx(std::size_t bytes) {
    std::string out = "import React, { useState } from 'react';\nimport cx from 'classnames';\n\n";
    // Keeps component names distinct within one module; numbering restarts at Card0 on the next
    // call.
    std::size_t component = 0;
    while (out.size() < bytes) {
      out += "export function Card" + std::to_string(component++) + "({ title, items, active }) {\n";
      out += "  const [open, setOpen] = useState(false);\n";
      out += "  // Toggles the panel; see the design notes (é, ü, 日本語) for the states.\n";
      out += "  return (\n    <div className=\"" + class_list() + "\">\n";
      out += "      <h3 className='" + class_list() + "'>{title}</h3>\n";
      // The quoted spells sit inside ${...} within a template literal, so this value nests both
      // quotes and braces.
      out += "      <button className={`" + class_list() + " ${open ? '" + spell() + "' : '" + spell() +
             "'}`} onClick={() => setOpen(!open)}>\n        Toggle\n      </button>\n";
      // The object literal puts a closing brace inside the braced value, before the one that ends
      // it.
      out += "      <ul className={cx('" + spell() + "', { '" + spell() + "': active })}>\n";
      out += "        {items.map((item) => (\n          <li key={item.id} className=\"" + class_list() +
             "\">{item.label}</li>\n        ))}\n      </ul>\n";
      out += "      <p className={'" + class_list() + " ' + (open ? '" + spell() + "' : '')}>" + prose() + "</p>\n";
      out += "    </div>\n  );\n}\n\n";
    }
    return out;
  }

  // Writes `count` files, alternately HTML and JSX, of about `bytes` each into nested folders.
  std::vector<std::filesystem::path> write_files(const std::filesystem::path& dir, std::size_t count,
                                                 std::size_t bytes) {
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 0; i < count; ++i) {
      const bool is_html = i % 2 == 0;
      // The file number keeps paths unique. As 16 is even, a folder holds one kind only: file 17
      // goes to module1/file17.jsx, beside other JSX files.
      const std::filesystem::path path =
          dir / ("module" + std::to_string(i % 16)) / ("file" + std::to_string(i) + (is_html ? ".html" : ".jsx"));
      std::filesystem::create_directories(path.parent_path());
      // Sizes spread evenly from half to one and a half times the request: 65536 gives 32768 to
      // 98303.
      const std::size_t size = bytes / 2 + pick(bytes);
      std::ofstream(path, std::ios::binary) << (is_html ? html(size) : jsx(size));
      paths.push_back(path);
    }
    return paths;
  }

 private:
  // The bounds are inclusive, hence n - 1. n must be at least 1, since zero would wrap to the
  // largest size.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  const std::string& spell() { return spells_[popularity_(rng_)]; }

  std::string class_list() {
    std::string out;
    // One to seven entries, of which about one in six is a plain word rather than a spell.
    for (std::size_t i = 0, n = 1 + pick(7); i < n; ++i) {
      if (i) out += ' ';
      out += pick(6) == 0 ? words_[pick(words_.size())] : spell();
    }
    return out;
  }

  std::string prose() {
    std::string out;
    for (std::size_t i = 0, n = 4 + pick(12); i < n; ++i) {
      if (i) out += ' ';
      out += words_[pick(words_.size())];
    }
    return out;
  }

  std::mt19937 rng_;
  std::vector<std::string> spells_;
  std::discrete_distribution<std::size_t> popularity_;
  const std::vector<std::string> words_ = {"card",   "header", "lorem",  "ipsum",    "dolor", "sit",   "amet",
                                           "active", "panel",  "naïve",  "résumé",   "items", "the",   "of",
                                           "and",    "a",      "button", "navigation", "café", "menu", "open"};
};

}  // namespace quorvane::bench
