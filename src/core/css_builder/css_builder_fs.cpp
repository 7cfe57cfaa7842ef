// File steps of style-sheet building. Style sheets are renamed into place and HTML pages are
// rewritten as the user's own files, so an interrupted build never leaves either half-written.
#include "core/css_builder/css_builder_fs.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "buffer/message_buffer.hpp"
#include "core/css_builder/css_builder_base.hpp"
#include "platform/files.hpp"
#include "platform/user_file.hpp"
#include "platform/phase_timer.hpp"
#include "platform/thread_pool.hpp"

namespace quorvane {
namespace fs = std::filesystem;

namespace {

bool names_regular_file(const fs::path& path) {
  // A text with a NUL byte names no file; the system call would see only the part before it.
  if (path.native().find('\0') != std::string::npos) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string critical_style_tag(std::string_view css) {
  constexpr std::string_view style_end = "</style";
  std::string tag(CRITICAL_STYLE_OPEN);
  tag.reserve(tag.size() + css.size() + STYLE_CLOSE.size());
  std::size_t from = 0;
  for (std::size_t at = css.find("</"); at != std::string_view::npos; at = css.find("</", at + 2)) {
    if (css.size() - at < style_end.size()) break;
    bool matches = true;
    for (std::size_t i = 2; i < style_end.size() && matches; ++i) {
      const char c = css[at + i];
      matches = (c | 0x20) == style_end[i];
    }
    if (!matches) continue;
    tag.append(css, from, at + 1 - from);
    tag += '\\';
    from = at + 1;
  }
  tag.append(css, from);
  tag += STYLE_CLOSE;
  return tag;
}

std::string remove_critical_blocks(std::string_view html) {
  std::string out;
  std::size_t kept_from = 0;
  std::size_t search_from = 0;
  for (;;) {
    const std::size_t open = html.find(CRITICAL_STYLE_OPEN, search_from);
    if (open == std::string_view::npos) break;
    const std::size_t close = html.find(STYLE_CLOSE, open + CRITICAL_STYLE_OPEN.size());
    // No later "</style>": neither this opening tag nor any later one ends a block.
    if (close == std::string_view::npos) break;
    if (out.empty()) out.reserve(html.size());
    out.append(html, kept_from, open - kept_from);
    kept_from = close + STYLE_CLOSE.size();
    search_from = kept_from;
  }
  if (kept_from == 0) return std::string(html);
  out.append(html, kept_from);
  return out;
}

Result<std::string> style_section_css(const CssGenerator& generator, const std::optional<ScrollMap>& scrolls,
                                      const std::vector<std::string>& entries, const fs::path& working_dir) {
  std::unordered_set<std::string_view> seen;
  std::vector<Spell> spells;
  std::string file_texts;
  for (const std::string& entry : entries) {
    if (!seen.insert(entry).second) continue;
    if (const fs::path file = working_dir / entry; names_regular_file(file)) {
      auto text = read_file_utf8(file);
      if (!text) {
        // The read error's own text, without the engine's "IO error: " prefix.
        return fail(EngineError::invalid_input(fmt::format("Error reading file {}; {}", entry, text.error().text())));
      }
      file_texts += *text;
      continue;
    }
    auto spell = Spell::create(entry, scrolls);
    if (!spell) return fail(std::move(spell.error()));
    if (*spell) spells.push_back(std::move(**spell));
  }
  auto rules = build_rules_from_spells(generator, spells);
  if (!rules) return fail(std::move(rules.error()));
  std::string css;
  for (const auto& rule : *rules) css += rule;
  css += file_texts;
  return generator.optimizer().optimize(css);
}

namespace {

// Sheets are staged (written to a temporary file beside the target) on a pool, ahead of the
// calling thread, which renames them into place one by one in order. Only a sheet whose
// directory exists already is staged, so a failed write still leaves every later output and
// directory as it was: the temporaries staged for them are removed again. A sheet that
// replaces an existing one keeps the old file open until it is renamed over; the old file is
// then released (its blocks freed) on a closing thread, not on the thread that renames. A sheet
// staged early (EarlySheets) is taken from there as it was staged.
class SheetWrites {
 public:
  SheetWrites(const fs::path& working_dir, const std::vector<OutputCss>& outputs, EarlySheets* early,
              std::size_t threads)
      : working_dir_(working_dir), outputs_(outputs), early_(early), slots_(outputs.size()) {
    closer_ = std::make_unique<ThreadPool>(2);
    pool_ = std::make_unique<ThreadPool>(threads);
    constexpr std::size_t BATCH = 16;
    for (std::size_t from = 0; from < outputs.size(); from += BATCH) {
      pool_->submit([this, from, to = std::min(outputs.size(), from + BATCH)] {
        for (std::size_t i = from; i < to; ++i) stage(i);
      });
    }
  }

  // Waits for the pool, then removes whatever was staged and not published.
  ~SheetWrites() {
    stopped_ = true;
    next_.store(slots_.size(), std::memory_order_release);
    next_.notify_all();
    pool_.reset();
    for (Slot& slot : slots_) {
      if (slot.staged && *slot.staged) discard_staged_file(**slot.staged);
      if (slot.replaced >= 0) ::close(slot.replaced);
    }
    release();
    closer_.reset();
  }

  // Output i is done with (in place, or written by the caller): staging may run on, and the
  // file the sheet replaced may go.
  void finished(std::size_t i) {
    Slot& slot = slots_[i];
    next_.store(i + 1, std::memory_order_release);
    // Waking the staging threads costs a system call; they are woken every few sheets, which
    // keeps them near enough.
    if ((i + 1) % WAKE_EVERY == 0) next_.notify_all();
    if (slot.replaced < 0) return;
    to_close_.push_back(std::exchange(slot.replaced, -1));
    if (to_close_.size() >= 32) release();
  }

  // The staged write of output i, or none when the caller is to write it itself.
  std::optional<IoResult<StagedFile>> take(std::size_t i) {
    Slot& slot = slots_[i];
    slot.done.wait(false, std::memory_order_acquire);
    return std::exchange(slot.staged, std::nullopt);
  }

 private:
  static constexpr int MAX_HELD = 256;       // replaced files held open at once, at most
  static constexpr std::size_t AHEAD = 192;  // sheets staged ahead of the renames, at most
  static constexpr std::size_t WAKE_EVERY = 16;

  struct Slot {
    std::atomic<bool> done{false};
    std::optional<IoResult<StagedFile>> staged;
    int replaced = -1;  // the file the sheet replaces, held open (no access to its content)
  };

  void release() {
    if (to_close_.empty()) return;
    closer_->submit([this, fds = std::move(to_close_)] {
      for (int fd : fds) ::close(fd);
      held_.fetch_sub(static_cast<int>(fds.size()), std::memory_order_relaxed);
    });
    to_close_.clear();
  }

  void stage(std::size_t i) {
    Slot& slot = slots_[i];
    // Staging runs at most AHEAD sheets in front of the renames: few temporaries at once.
    for (std::size_t next = next_.load(std::memory_order_acquire); i >= next + AHEAD && !stopped_.load();
         next = next_.load(std::memory_order_acquire)) {
      next_.wait(next, std::memory_order_acquire);
    }
    if (!stopped_.load(std::memory_order_relaxed)) {
      const fs::path path = working_dir_ / outputs_[i].path;
      const fs::path parent = path.parent_path();
      struct stat st {};
      if (early_ != nullptr) slot.staged = early_->take(i);
      if (!slot.staged && ::stat(parent.empty() ? "." : parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        slot.staged = stage_generated_file(path, early_ != nullptr ? early_->css(i) : outputs_[i].css);
      }
      if (slot.staged) {
        if (*slot.staged && held_.fetch_add(1, std::memory_order_relaxed) < MAX_HELD) {
          slot.replaced = ::open((*slot.staged)->target.c_str(), O_PATH | O_CLOEXEC);
          if (slot.replaced < 0) held_.fetch_sub(1, std::memory_order_relaxed);
        } else if (*slot.staged) {
          held_.fetch_sub(1, std::memory_order_relaxed);
        }
      }
    }
    slot.done.store(true, std::memory_order_release);
    slot.done.notify_one();
  }

  const fs::path& working_dir_;
  const std::vector<OutputCss>& outputs_;
  EarlySheets* early_;
  std::vector<Slot> slots_;
  std::atomic<bool> stopped_{false};
  std::atomic<int> held_{0};
  std::atomic<std::size_t> next_{0};  // the first sheet not yet renamed into place
  std::vector<int> to_close_;  // replaced files of published sheets, not yet handed to the closer
  std::unique_ptr<ThreadPool> closer_;
  std::unique_ptr<ThreadPool> pool_;
};

constexpr std::size_t MIN_STAGED = 8;  // fewer sheets than this are written on the calling thread

std::size_t staging_threads() { return std::min<std::size_t>(available_cpu_count(), 8); }

// The writers name the path they were handed, joined to the working directory; an output's
// error names the output as configured.
IoStatus named_as_configured(IoStatus status, const fs::path& path, const std::string& configured) {
  if (status || status.error().os_error) return status;
  if (status.error().description != not_regular_file_error(path).description) return status;
  return io_failure(not_regular_file_error(configured));
}

}  // namespace

EarlySheets::EarlySheets(const fs::path& working_dir)
    : working_dir_(working_dir), pool_(std::make_unique<ThreadPool>(staging_threads())) {}

EarlySheets::~EarlySheets() {
  stopped_ = true;
  pool_.reset();
  for (Slot& slot : slots_) {
    if (slot.staged && *slot.staged) discard_staged_file(**slot.staged);
  }
}

void EarlySheets::add(OutputCss& output) {
  Slot& slot = slots_.emplace_back();
  slot.path = output.path;
  slot.css = std::move(output.css);
  output.css.clear();
  unsubmitted_.push_back(&slot);
  constexpr std::size_t BATCH = 16;
  if (unsubmitted_.size() >= BATCH) flush();
}

void EarlySheets::flush() {
  if (unsubmitted_.empty()) return;
  pool_->submit([this, batch = std::move(unsubmitted_)] {
    for (Slot* slot : batch) stage(*slot);
  });
  unsubmitted_.clear();
}

void EarlySheets::stage(Slot& slot) {
  if (!stopped_.load(std::memory_order_relaxed)) {
    const fs::path path = working_dir_ / slot.path;
    const fs::path parent = path.parent_path();
    struct stat st {};
    if (::stat(parent.empty() ? "." : parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      slot.staged = stage_generated_file(path, slot.css);
      std::string().swap(slot.css);
    }
  }
  slot.done.store(true, std::memory_order_release);
  slot.done.notify_all();
}

std::optional<IoResult<StagedFile>> EarlySheets::take(std::size_t i) {
  Slot& slot = slots_[i];
  slot.done.wait(false, std::memory_order_acquire);
  return std::exchange(slot.staged, std::nullopt);
}

const std::string& EarlySheets::css(std::size_t i) const { return slots_[i].css; }

bool stages_sheets_early(std::size_t count) { return count >= MIN_STAGED && staging_threads() > 1; }

Status write_output_files(const fs::path& working_dir, const std::vector<OutputCss>& outputs, EarlySheets* early) {
  std::unordered_set<std::string> swept;
  QV_PHASE(Write);
  const std::size_t threads = staging_threads();
  if (early != nullptr) early->flush();
  std::optional<SheetWrites> staged;
  if (outputs.size() >= MIN_STAGED && threads > 1) staged.emplace(working_dir, outputs, early, threads);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const OutputCss& output = outputs[i];
    const fs::path configured(output.path);
    const fs::path path = working_dir / configured;
    const fs::path parent = path.parent_path();
    // A directory is made (when missing) and swept before the first sheet written into it.
    if (swept.insert(parent.native()).second) {
      if (configured.has_parent_path() && configured.has_filename()) {
        if (auto made = create_dir_all(parent); !made) return made;
      }
      remove_stale_temporaries(parent.empty() ? fs::path(".") : parent);
    }
    std::optional<IoResult<StagedFile>> ready =
        staged ? staged->take(i) : early != nullptr ? early->take(i) : std::nullopt;
    if (!ready) {
      const std::string& css = early != nullptr ? early->css(i) : output.css;
      if (auto written = write_generated_file(path, css); !written) {
        return named_as_configured(std::move(written), path, output.path);
      }
    } else {
      if (!*ready) return named_as_configured(io_failure(std::move(ready->error())), path, output.path);
      if (auto published = publish_staged_file(**ready); !published) return published;
    }
    if (staged) staged->finished(i);
  }
  return {};
}

Status inject_critical_css(const fs::path& working_dir, const std::vector<OutputCss>& outputs) {
  std::unordered_set<std::string> swept;
  QV_PHASE(Critical);
  for (const OutputCss& output : outputs) {
    const fs::path file = working_dir / output.path;
    const fs::path parent = file.parent_path();
    if (swept.insert(parent.native()).second) remove_stale_temporaries(parent.empty() ? fs::path(".") : parent);
    bool done = false;
    for (int attempt = 0; attempt < USER_FILE_ATTEMPTS && !done; ++attempt) {
      auto page = read_file_snapshot(file);
      if (!page) return fail(std::move(page.error()));
      std::string html = remove_critical_blocks(page->text);
      const std::string block = critical_style_tag(output.css);
      const std::size_t head = html.rfind("</head>");
      if (head == std::string::npos) {
        html += block;
      } else {
        html.insert(head, block);
      }
      auto written = replace_user_file(file, html, page->identity, page->text);
      if (!written) return fail(std::move(written.error()));
      if (*written == UserFileWrite::Changed) continue;
      if (*written == UserFileWrite::Vanished) add_message(vanished_file_notice(file));
      done = true;
    }
    if (!done) return fail(kept_changing_error(file));
  }
  return {};
}

}  // namespace quorvane
