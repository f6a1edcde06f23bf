// In-memory stand-ins for the platform, for tests.
#ifndef ORGLIST_TESTING_TEST_SUPPORT_H_
#define ORGLIST_TESTING_TEST_SUPPORT_H_

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_stream.h"
#include "io/text_sink.h"
#include "platform/platform.h"

namespace orglist::testing {

// Serves `data` in reads of at most `chunk` bytes. With `fail_at` set, the
// read that would deliver the byte at that offset fails instead (the bytes
// before it are delivered first), and so does every read after it.
class MemorySource final : public ByteSource {
 public:
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

  explicit MemorySource(std::string data, std::size_t chunk = 4096, std::size_t fail_at = kNever)
      : data_(std::move(data)), chunk_(chunk), fail_at_(fail_at) {}

  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    ++reads_;
    if (pos_ >= fail_at_) return -1;
    std::size_t n = std::min({capacity, chunk_, data_.size() - pos_});
    if (fail_at_ != kNever) n = std::min(n, fail_at_ - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

  // Seekable, as a file is, unless made otherwise.
  bool give_back(std::size_t bytes) override {
    if (!seekable || bytes > pos_) return false;
    pos_ -= bytes;
    return true;
  }
  bool is_interactive() const override { return interactive; }

  // Read again from the start, as only a regular file can be.
  bool rewind() override {
    if (!regular) return false;
    if (pos_ > 0) ++rereads_;
    pos_ = 0;
    return true;
  }
  bool is_regular_file() const override { return regular; }

  bool seekable = true;
  bool interactive = false;
  bool regular = false;

  std::size_t position() const { return pos_; }
  std::size_t reads() const { return reads_; }
  // How often a rewind() went back over bytes read.
  std::size_t rereads() const { return rereads_; }

 private:
  std::string data_;
  std::size_t chunk_;
  std::size_t fail_at_;
  std::size_t pos_ = 0;
  std::size_t reads_ = 0;
  std::size_t rereads_ = 0;
};

// Records every write, its runs joined; with `fail_from` set, that write and
// all later ones fail. Native runs are also recorded apart, in order.
class RecordingSink final : public TextSink {
 public:
  explicit RecordingSink(std::size_t fail_from = static_cast<std::size_t>(-1))
      : fail_from_(fail_from) {}

  bool is_terminal() const override { return terminal; }
  bool native_is_utf8() const override { return native_utf8; }
  bool carries_unicode() const override { return unicode; }

  bool write(const TextRun* runs, std::size_t count) override {
    if (writes.size() >= fail_from_) {
      ++failed_writes;
      return false;
    }
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) {
      // A sink may write the runs as one span.
      if (runs[i].size == 0 || (i > 0 && runs[i - 1].data + runs[i - 1].size != runs[i].data)) {
        ++malformed_writes;
      }
      joined.append(runs[i].data, runs[i].size);
      if (runs[i].kind == TextKind::kNative) native.emplace_back(runs[i].data, runs[i].size);
    }
    writes.push_back(joined);
    return true;
  }

  std::string all() const {
    std::string joined;
    for (const std::string& w : writes) joined += w;
    return joined;
  }

  bool unicode = false;
  std::vector<std::string> writes;
  std::vector<std::string> native;
  std::size_t failed_writes = 0;
  std::size_t malformed_writes = 0;  // with an empty run, or runs not back to back
  bool terminal = false;
  bool native_utf8 = false;

 private:
  std::size_t fail_from_;
};

// A file that counts how often it was closed, that is destroyed. A regular
// one can be read again from its start, and has a stamp: its size.
class CountedFile final : public ByteSource {
 public:
  CountedFile(const std::string& bytes, int& closes, bool regular = false)
      : bytes_(bytes), closes_(closes), size_(bytes.size()) {
    bytes_.regular = regular;
  }
  ~CountedFile() override { ++closes_; }
  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    return bytes_.read(buffer, capacity);
  }
  bool rewind() override { return bytes_.rewind(); }
  bool is_regular_file() const override { return bytes_.is_regular_file(); }
  std::optional<FileStamp> stamp() const override {
    if (!bytes_.is_regular_file()) return std::nullopt;
    return FileStamp{.size = static_cast<std::int64_t>(size_)};
  }

 private:
  MemorySource bytes_;
  int& closes_;
  std::size_t size_ = 0;
};

// The steps of a replace in memory, each written down as it is taken in
// `taken`: "allowed", "make", "write", "complete", "unchanged",
// "unchanged kept", "keep NAME", "forget NAME", "place", "tell". The step
// named in `fail` fails with `failure`; `unchanged` and "unchanged kept"
// fail as a file written to meanwhile. Names in `there` are taken.
class MemoryReplaceSteps final : public ReplaceSteps {
 public:
  explicit MemoryReplaceSteps(std::string path, NameLimit limit = {})
      : path_(std::move(path)), limit_(limit) {}

  const std::string& path() const override { return path_; }
  NameLimit name_limit() const override { return limit_; }
  ReplaceResult check_allowed() override { return step("allowed"); }
  ReplaceResult make_new_file() override { return step("make"); }
  ReplaceResult write_new_file(const unsigned char* data, std::size_t size) override {
    written.append(reinterpret_cast<const char*>(data), size);
    return step("write");
  }
  ReplaceResult complete_new_file() override { return step("complete"); }
  bool unchanged(bool kept) override { return step(kept ? "unchanged kept" : "unchanged").ok(); }
  ReplaceResult keep_as(const std::string& name, bool& was_taken) override {
    was_taken = std::find(there.begin(), there.end(), name) != there.end();
    if (was_taken) return {};
    return step("keep " + name);
  }
  void forget_kept(const std::string& name) override { step("forget " + name); }
  ReplaceResult put_in_place(const std::string&) override { return step("place"); }
  void tell(ReplaceResult&) override { step("tell"); }

  std::vector<std::string> taken;
  std::string fail;
  ReplaceFailure failure = ReplaceFailure::kOther;
  std::vector<std::string> there;
  std::string written;  // what the new file holds

 private:
  ReplaceResult step(const std::string& name) {
    taken.push_back(name);
    return name == fail ? ReplaceResult::failed(failure) : ReplaceResult{};
  }

  std::string path_;
  NameLimit limit_;
};

class FakePlatform final : public Platform {
  // The platform's replace: `replaced` holds the new content once in place.
  class Steps final : public ReplaceSteps {
   public:
    Steps(FakePlatform& platform, std::string path, std::unique_ptr<ByteSource> file)
        : platform_(platform), path_(std::move(path)), file_(std::move(file)) {}
    const std::string& path() const override { return path_; }
    NameLimit name_limit() const override { return {}; }
    ReplaceResult check_allowed() override { return {}; }
    ReplaceResult make_new_file() override { return {}; }
    ReplaceResult write_new_file(const unsigned char* data, std::size_t size) override {
      written_.append(reinterpret_cast<const char*>(data), size);
      return {};
    }
    ReplaceResult complete_new_file() override { return {}; }
    bool unchanged(bool) override { return true; }
    ReplaceResult keep_as(const std::string&, bool& taken) override {
      taken = false;
      return {};
    }
    void forget_kept(const std::string&) override {}
    ReplaceResult put_in_place(const std::string&) override {
      file_.reset();
      if (platform_.replace_failure != ReplaceFailure::kNone) {
        return ReplaceResult::failed(platform_.replace_failure);
      }
      platform_.replaced = written_;
      return {};
    }
    void tell(ReplaceResult&) override {}

   private:
    FakePlatform& platform_;
    std::string path_;
    std::unique_ptr<ByteSource> file_;
    std::string written_;
  };

 public:
  // No `file` means the open fails for `why`.
  FakePlatform(std::optional<std::string> file, std::string input,
               std::size_t fail_writes_from = static_cast<std::size_t>(-1),
               OpenFailure why = OpenFailure::kMissing)
      : file_(std::move(file)), why_(why), stdout_(fail_writes_from), stdin_(std::move(input), 1) {}

  OpenResult open_for_update(const char* name, OpenFor) override {
    opened_name = name;
    if (!file_) return OpenResult::failed(why_);
    return OpenResult::opened(std::make_unique<CountedFile>(*file_, closes, regular_file));
  }
  // Standard input holds the file, if there is one.
  OpenResult open_standard_input() override {
    opened_name = "standard input";
    if (!file_) return OpenResult::failed(why_);
    return OpenResult::opened(std::make_unique<CountedFile>(*file_, closes));
  }
  // Steps in memory that take the new content as the file's, unless
  // `replace_failure` makes the last of them fail.
  std::unique_ptr<ReplaceSteps> replace_steps(const char* name, std::unique_ptr<ByteSource> file,
                                              const FileStamp& expected) override {
    static_cast<void>(expected);
    replaced_name = name;
    return std::make_unique<Steps>(*this, name, std::move(file));
  }
  ByteSource* terminal_input() override { return terminal ? &*terminal : nullptr; }
  Language user_language() override {
    ++languages_asked;
    return language;
  }
  void start_output(OutputEncoding encoding, StreamText standard_output) override {
    chosen = encoding;
    output_carries = standard_output;
  }
  TextSink& standard_output() override { return stdout_; }
  TextSink& standard_error() override { return stderr_; }
  ByteSource& standard_input() override { return stdin_; }
  ShellStyle shell_style() const override { return shell; }

  RecordingSink& out() { return stdout_; }
  RecordingSink& err() { return stderr_; }
  MemorySource& in() { return stdin_; }

  std::string opened_name;
  int closes = 0;
  bool regular_file = false;            // the file opened is a regular one
  std::string replaced_name;            // the file replace_content was asked to replace
  std::optional<std::string> replaced;  // its new content, once replaced
  ReplaceFailure replace_failure = ReplaceFailure::kNone;
  std::optional<MemorySource> terminal;  // what is typed at the terminal, if there is one
  Language language = Language::kEnglish;
  int languages_asked = 0;
  OutputEncoding chosen = OutputEncoding::kAuto;
  StreamText output_carries = StreamText::kListing;
  ShellStyle shell = ShellStyle::kPosixSh;

 private:
  std::optional<std::string> file_;
  OpenFailure why_;
  RecordingSink stdout_;
  RecordingSink stderr_;
  MemorySource stdin_;
};

}  // namespace orglist::testing

#endif  // ORGLIST_TESTING_TEST_SUPPORT_H_
