#include "records_commands.h"

#include <iostream>
#include <optional>

#include "host_file.h"
#include "mz_stub.h"
#include "records.h"

namespace dosinst::tools {

namespace {

constexpr int OK = 0, FAILED = 1, USAGE = 2;

int fail(std::ostream& err, const std::string& what) {
  err << "dosinst-records: " << what << "\n";
  return FAILED;
}

int usage(std::ostream& err, const std::string& what) {
  err << "dosinst-records: " << what << "\n";
  return USAGE;
}

// The words of a command with its "--scramble" and "--key M,A" taken out.
struct Arguments {
  std::vector<std::string> words;
  bool scramble = false;
  std::optional<scramble::KeyPair> key;
  std::string error;  // a bad option
};

Arguments split_arguments(const std::vector<std::string>& args) {
  Arguments a;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--scramble") {
      a.scramble = true;
    } else if (args[i] == "--key" || args[i].rfind("--key=", 0) == 0) {
      const bool joined = args[i].size() > 5;
      if (!joined && i + 1 >= args.size()) {
        a.error = "--key needs a pair M,A";
        return a;
      }
      const std::string value = joined ? args[i].substr(6) : args[++i];
      scramble::KeyPair pair;
      if (!scramble::parse_pair(value, pair, a.error)) {
        a.error = "--key: " + a.error;
        return a;
      }
      a.key = pair;
    } else {
      a.words.push_back(args[i]);
    }
  }
  return a;
}

// How the pair of a scrambled record was found.
struct RecordPair {
  scramble::KeyPair pair;
  enum class How { given, own, recovered, script, none } how = How::own;
};

bool is_script(const RecordInfo& r) {
  std::string n = r.name;
  for (char& c : n) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return n == "SELF.SCR";
}

scramble::KeyResult search(const std::string& image, const RecordInfo& r) {
  const std::string stored = record_stored(image, r);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
  return scramble::find_key(bytes, is_script(r) ? scramble::Content::script : scramble::Content::text);
}

// The pair a scrambled record is read with, as the system finds it: the
// given one, our own when it fits, the one recovered from the record; a
// record that reads as text under none (an archive) takes the script's.
RecordPair pair_of(const std::string& image, const std::vector<RecordInfo>& records, const RecordInfo& r,
                   const std::optional<scramble::KeyPair>& given) {
  if (given) return {*given, RecordPair::How::given};
  const scramble::KeyResult found = search(image, r);
  if (found.verdict == scramble::Verdict::own_pair) return {found.pair, RecordPair::How::own};
  if (found.verdict == scramble::Verdict::recovered) return {found.pair, RecordPair::How::recovered};
  for (const RecordInfo& s : records) {
    if (&s == &r || !is_script(s) || !s.scrambled) continue;
    const scramble::KeyResult script = search(image, s);
    if (script.verdict != scramble::Verdict::no_key) return {script.pair, RecordPair::How::script};
  }
  return {scramble::own_pair(), RecordPair::How::none};
}

std::string pair_column(const RecordPair& p) {
  const std::string pair = scramble::pair_text(p.pair);
  switch (p.how) {
    case RecordPair::How::given: return "pair " + pair + " (given)";
    case RecordPair::How::own: return "pair " + pair + " (ours)";
    case RecordPair::How::recovered: return "pair " + pair + " (recovered)";
    case RecordPair::How::script: return "pair " + pair + " (the script's)";
    case RecordPair::How::none: break;
  }
  return "no pair fits";
}

bool load(const std::string& file, std::string& image, std::vector<RecordInfo>& records, std::string& error) {
  if (!read_file(file, image)) {
    error = file + ": cannot read";
    return false;
  }
  if (!read_records(image, records, error)) {
    error = file + ": " + error;
    return false;
  }
  return true;
}

int cmd_new(const std::string& file, std::ostream& out, std::ostream& err) {
  if (!write_file(file, mz_stub())) return fail(err, file + ": cannot write");
  out << "created " << file << "\n";
  return OK;
}

int cmd_add(const Arguments& a, std::ostream& out, std::ostream& err) {
  if (a.words.size() != 3) return usage(err, "add needs FILE NAME SOURCE [--scramble [--key M,A]]");
  if (a.key && !a.scramble) return usage(err, "add: --key goes with --scramble");
  const std::string &file = a.words[0], &name = a.words[1], &source = a.words[2];
  std::string image, data, error;
  if (!read_file(file, image)) return fail(err, file + ": cannot read");
  if (!read_file(source, data)) return fail(err, source + ": cannot read");
  if (a.scramble && is_archive(data))
    return fail(err, source + " is an archive: extract reads archive records as stored, so add it without --scramble");
  const scramble::KeyPair pair = a.key.value_or(scramble::own_pair());
  if (!append_record(image, name, data, a.scramble, error, pair)) return fail(err, file + ": " + error);
  if (!write_file(file, image)) return fail(err, file + ": cannot write");
  out << "added " << name << " (" << data.size() << " bytes";
  if (a.scramble) out << ", scrambled" << (a.key ? " with " + scramble::pair_text(pair) : "");
  out << ")\n";
  return OK;
}

int cmd_list(const Arguments& a, std::ostream& out, std::ostream& err) {
  if (a.words.size() != 1 || a.scramble) return usage(err, "list needs FILE [--key M,A]");
  std::string image, error;
  std::vector<RecordInfo> records;
  if (!load(a.words[0], image, records, error)) return fail(err, error);
  for (const RecordInfo& r : records) {
    out << r.name << "\t" << r.length << "\t" << (r.scrambled ? "scrambled" : "plain") << "\t@" << r.offset;
    if (r.scrambled) out << "\t" << pair_column(pair_of(image, records, r, a.key));
    out << "\n";
  }
  return OK;
}

int cmd_extract(const Arguments& a, std::ostream& out, std::ostream& err) {
  if (a.words.size() != 2 && a.words.size() != 3) return usage(err, "extract needs FILE NAME [OUT] [--key M,A]");
  std::string image, error;
  std::vector<RecordInfo> records;
  if (!load(a.words[0], image, records, error)) return fail(err, error);
  std::string name = a.words[1];
  if (!valid_record_name(name, error)) return fail(err, error);
  const std::string target = a.words.size() > 2 ? a.words[2] : name;
  const RecordInfo* r = find_record(records, name);
  if (r == nullptr) return fail(err, a.words[0] + ": no record named " + name);
  RecordPair pair;
  if (r->scrambled) pair = pair_of(image, records, *r, a.key);
  if (!write_file(target, record_data(image, *r, pair.pair))) return fail(err, target + ": cannot write");
  out << "extracted " << r->name << " to " << target;
  if (r->scrambled && pair.how != RecordPair::How::own) out << " (" << pair_column(pair) << ")";
  out << "\n";
  return OK;
}

int cmd_rm(const Arguments& a, std::ostream& out, std::ostream& err) {
  if (a.words.size() != 2 || a.scramble || a.key) return usage(err, "rm needs FILE NAME");
  std::string image, error;
  std::vector<RecordInfo> records;
  if (!load(a.words[0], image, records, error)) return fail(err, error);
  std::string name = a.words[1];
  if (!valid_record_name(name, error)) return fail(err, error);
  if (!remove_record(image, name, error)) return fail(err, a.words[0] + ": " + error);
  if (!write_file(a.words[0], image)) return fail(err, a.words[0] + ": cannot write");
  out << "removed " << name << "\n";
  return OK;
}

int cmd_replace(const Arguments& a, std::ostream& out, std::ostream& err) {
  if (a.words.size() != 3 || a.scramble) return usage(err, "replace needs FILE NAME SOURCE [--key M,A]");
  const std::string &file = a.words[0], &source = a.words[2];
  std::string image, data, error;
  std::vector<RecordInfo> records;
  if (!load(file, image, records, error)) return fail(err, error);
  if (!read_file(source, data)) return fail(err, source + ": cannot read");
  std::string name = a.words[1];
  if (!valid_record_name(name, error)) return fail(err, error);
  const RecordInfo* r = find_record(records, name);
  if (r == nullptr) return fail(err, file + ": no record named " + name);
  if (r->scrambled && is_archive(data))
    return fail(err, source + " is an archive and " + r->name + " is scrambled: extract reads archive records as stored");
  RecordPair pair;
  if (r->scrambled) pair = pair_of(image, records, *r, a.key);
  const std::string shown = r->name;
  const bool scrambled = r->scrambled;
  if (!replace_record(image, name, data, pair.pair, error)) return fail(err, file + ": " + error);
  if (!write_file(file, image)) return fail(err, file + ": cannot write");
  out << "replaced " << shown << " (" << data.size() << " bytes";
  if (scrambled) out << ", scrambled with " << scramble::pair_text(pair.pair);
  out << ")\n";
  return OK;
}

}  // namespace

int run_records_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string& cmd = args[0];
  const Arguments a = split_arguments(args);
  if (!a.error.empty()) return usage(err, a.error);
  if (cmd == "new" && a.words.size() == 1 && !a.scramble && !a.key) return cmd_new(a.words[0], out, err);
  if (cmd == "add") return cmd_add(a, out, err);
  if (cmd == "list") return cmd_list(a, out, err);
  if (cmd == "extract") return cmd_extract(a, out, err);
  if (cmd == "rm") return cmd_rm(a, out, err);
  if (cmd == "replace") return cmd_replace(a, out, err);
  err << "dosinst-records: unknown command or arguments: " << cmd << " (see --help)\n";
  return USAGE;
}

}  // namespace dosinst::tools
