// DOS paths: parsing into drive and 8.3 components ("." and ".." resolved,
// never above the root), canonical paths, and the host path of a DOS path
// and back. The walk down the host folder is in dos_walk.cpp.
#include <sys/stat.h>

#include "platform/dos.h"
#include "platform/dos_impl.h"
#include "platform/dos_names.h"
#include "platform/host_files.h"

namespace dosinst {

namespace {

bool separator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string_view> split_components(std::string_view rest) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || separator(rest[i])) {
      out.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

int Dos::Impl::parse(const std::string& path, DosPath& out, bool wildcard_last) const {
  std::string_view rest(path);
  out.drive = current;
  if (rest.size() >= 2 && rest[1] == ':') {
    char letter = dosname::upper(rest.substr(0, 1))[0];
    if (letter < 'A' || letter > 'Z') return doserr::INVALID_DRIVE;
    out.drive = letter - 'A';
    rest.remove_prefix(2);
  }
  if (!drive(out.drive)) return doserr::INVALID_DRIVE;
  out.parts.clear();
  if (!rest.empty() && separator(rest[0]))
    rest.remove_prefix(1);
  else
    out.parts = cwd[out.drive];
  if (rest.empty()) return doserr::OK;

  std::vector<std::string_view> comps = split_components(rest);
  for (size_t i = 0; i < comps.size(); ++i) {
    std::string_view c = comps[i];
    bool last = i + 1 == comps.size();
    if (c.empty()) {
      if (last) break;  // a trailing separator names the directory itself
      return doserr::PATH_NOT_FOUND;
    }
    if (c == ".") continue;
    if (c == "..") {
      // Never above the root: the drive's folder is the sandbox.
      if (!out.parts.empty()) out.parts.pop_back();
      continue;
    }
    std::optional<std::string> name = dosname::to_83(c, last && wildcard_last);
    if (!name) return doserr::PATH_NOT_FOUND;
    out.parts.push_back(*name);
  }
  return doserr::OK;
}

int Dos::canonical(const std::string& path, std::string& out) const {
  DosPath p;
  int rc = impl_->parse(path, p, true);
  if (rc != doserr::OK) return rc;
  out = p.text();
  return doserr::OK;
}

int Dos::host_path(const std::string& path, std::string& out) const {
  // The host path is handed to host programs, which must find every byte
  // written through DOS handles.
  impl_->settle();
  DosPath p;
  int rc = impl_->parse(path, p);
  if (rc == doserr::OK) rc = impl_->check_drive(p.drive, false, doserr::FILE_NOT_FOUND);
  if (rc != doserr::OK) return rc;
  HostEntry e;
  rc = impl_->resolve(p, e);
  if (rc == doserr::OK) out = e.host;
  return rc;
}

std::optional<std::string> Dos::dos_path_of_host(const std::string& host) const {
  // Resolve the host path as far as it exists; the rest is taken as written.
  std::string real;
  std::string tail;
  std::string probe = host;
  while (true) {
    if (auto r = hostfs::real_path(probe)) {
      real = *r;
      break;
    }
    size_t slash = probe.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    tail = probe.substr(slash) + tail;
    probe = probe.substr(0, slash);
  }
  real += tail;

  // Where mapped folders nest, the deepest mapping holds the path.
  int best = -1;
  for (int d = 0; d < 26; ++d) {
    if (!impl_->ready(d) || !hostfs::inside(impl_->root[d], real)) continue;
    if (best < 0 || impl_->root[d].size() > impl_->root[best].size()) best = d;
  }
  if (best < 0) return std::nullopt;
  DosPath p;
  p.drive = best;
  std::string rel = real.substr(impl_->root[best].size());
  for (std::string_view c : split_components(rel)) {
    if (c.empty()) continue;
    std::optional<std::string> v = dosname::visible_name(c);
    if (!v) return std::nullopt;
    p.parts.push_back(*v);
  }
  return p.text();
}

}  // namespace dosinst
