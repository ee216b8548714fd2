#include "records_commands.h"

#include <iostream>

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

int cmd_new(const std::string& file, std::ostream& out, std::ostream& err) {
  if (!write_file(file, mz_stub())) return fail(err, file + ": cannot write");
  out << "created " << file << "\n";
  return OK;
}

int cmd_add(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool scrambled = false;
  std::vector<std::string> rest;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--scramble") scrambled = true;
    else rest.push_back(args[i]);
  }
  if (rest.size() != 3) {
    err << "dosinst-records: add needs FILE NAME SOURCE [--scramble]\n";
    return USAGE;
  }
  std::string image, data, error;
  if (!read_file(rest[0], image)) return fail(err, rest[0] + ": cannot read");
  if (!read_file(rest[2], data)) return fail(err, rest[2] + ": cannot read");
  if (!append_record(image, rest[1], data, scrambled, error)) return fail(err, rest[0] + ": " + error);
  if (!write_file(rest[0], image)) return fail(err, rest[0] + ": cannot write");
  out << "added " << rest[1] << " (" << data.size() << " bytes" << (scrambled ? ", scrambled" : "") << ")\n";
  return OK;
}

int cmd_list(const std::string& file, std::ostream& out, std::ostream& err) {
  std::string image, error;
  std::vector<RecordInfo> records;
  if (!read_file(file, image)) return fail(err, file + ": cannot read");
  if (!read_records(image, records, error)) return fail(err, file + ": " + error);
  for (const RecordInfo& r : records)
    out << r.name << "\t" << r.length << "\t" << (r.scrambled ? "scrambled" : "plain") << "\t@" << r.offset << "\n";
  return OK;
}

int cmd_extract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string image, error;
  std::vector<RecordInfo> records;
  if (!read_file(args[1], image)) return fail(err, args[1] + ": cannot read");
  if (!read_records(image, records, error)) return fail(err, args[1] + ": " + error);
  std::string name = args[2];
  if (!valid_record_name(name, error)) return fail(err, error);
  const std::string target = args.size() > 3 ? args[3] : name;
  for (const RecordInfo& r : records) {
    std::string a = r.name, b = name;
    for (char& c : a) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (char& c : b) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (a != b) continue;
    if (!write_file(target, record_data(image, r))) return fail(err, target + ": cannot write");
    out << "extracted " << r.name << " to " << target << "\n";
    return OK;
  }
  return fail(err, args[1] + ": no record named " + name);
}

}  // namespace

int run_records_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string& cmd = args[0];
  if (cmd == "new" && args.size() == 2) return cmd_new(args[1], out, err);
  if (cmd == "add") return cmd_add(args, out, err);
  if (cmd == "list" && args.size() == 2) return cmd_list(args[1], out, err);
  if (cmd == "extract" && (args.size() == 3 || args.size() == 4)) return cmd_extract(args, out, err);
  err << "dosinst-records: unknown command or arguments: " << cmd << " (see --help)\n";
  return USAGE;
}

}  // namespace dosinst::tools
