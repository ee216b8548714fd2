// Provisional DOS: version, environment and drives answer; file calls fail
// with INVALID_FUNCTION until the file system layer is in place.
#include "platform/dos.h"

#include "platform/memory.h"

namespace dosinst {

struct Dos::Impl {
  DosConfig config;
  int current = 2;
  std::function<void()> critical;
};

Dos::Dos(DosConfig config) : impl_(std::make_unique<Impl>()) { impl_->config = std::move(config); }
Dos::~Dos() = default;
void Dos::attach_memory(Memory*) {}
uint8_t Dos::version_major() const { return impl_->config.version_major; }
uint8_t Dos::version_minor() const { return impl_->config.version_minor; }
std::optional<std::string> Dos::getenv(const std::string& n) const {
  for (auto& [k, v] : impl_->config.environment) if (k == n) return v;
  return std::nullopt;
}
const std::vector<std::pair<std::string, std::string>>& Dos::environment() const { return impl_->config.environment; }
void Dos::setenv(const std::string& n, const std::string& v) { impl_->config.environment.emplace_back(n, v); }
const std::string& Dos::program_path() const { return impl_->config.program_path; }
void Dos::set_critical_error_handler(std::function<void()> h) { impl_->critical = std::move(h); }
int Dos::current_drive() const { return impl_->current; }
int Dos::set_current_drive(int d) { impl_->current = d; return 0; }
bool Dos::drive_valid(int) const { return false; }
int Dos::last_drive() const { return 2; }
const DriveMapping* Dos::mapping(int) const { return nullptr; }
int Dos::current_dir(int, std::string& out) const { out.clear(); return 0; }
int Dos::chdir(const std::string&) { return doserr::INVALID_FUNCTION; }
int Dos::mkdir(const std::string&) { return doserr::INVALID_FUNCTION; }
int Dos::rmdir(const std::string&) { return doserr::INVALID_FUNCTION; }
int Dos::canonical(const std::string&, std::string&) const { return doserr::INVALID_FUNCTION; }
int Dos::host_path(const std::string&, std::string&) const { return doserr::INVALID_FUNCTION; }
std::optional<std::string> Dos::dos_path_of_host(const std::string&) const { return std::nullopt; }
int Dos::open(const std::string&, int, uint16_t&) { return doserr::INVALID_FUNCTION; }
int Dos::create(const std::string&, uint8_t, uint16_t&) { return doserr::INVALID_FUNCTION; }
int Dos::read(uint16_t, void*, uint16_t, uint16_t& got) { got = 0; return doserr::INVALID_HANDLE; }
int Dos::write(uint16_t, const void*, uint16_t, uint16_t& w) { w = 0; return doserr::INVALID_HANDLE; }
int Dos::seek(uint16_t, int32_t, int, uint32_t& p) { p = 0; return doserr::INVALID_HANDLE; }
int Dos::length(uint16_t, uint32_t& l) { l = 0; return doserr::INVALID_HANDLE; }
int Dos::close(uint16_t) { return doserr::INVALID_HANDLE; }
int Dos::unlink(const std::string&) { return doserr::INVALID_FUNCTION; }
int Dos::rename(const std::string&, const std::string&) { return doserr::INVALID_FUNCTION; }
int Dos::get_attr(const std::string&, uint16_t& a) const { a = 0; return doserr::INVALID_FUNCTION; }
int Dos::set_attr(const std::string&, uint16_t) { return doserr::INVALID_FUNCTION; }
int Dos::replace(const std::string&, const std::string&) { return doserr::INVALID_FUNCTION; }
bool Dos::same_file(const std::string&, const std::string&) const { return false; }
int Dos::find_first(const std::string&, uint8_t, FindData&) { return doserr::NO_MORE_FILES; }
int Dos::find_next(FindData&) { return doserr::NO_MORE_FILES; }
DiskFree Dos::free_space(int) { return {}; }
int Dos::ioctl_remote(int, uint16_t& dx) { dx = 0; return doserr::INVALID_DRIVE; }
int Dos::ioctl_logical_map(int, uint8_t& al) { al = 0; return doserr::INVALID_DRIVE; }
int Dos::ioctl_device_type(int, uint8_t& t) { t = 0; return doserr::INVALID_DRIVE; }
int Dos::read_sector(int, uint32_t, uint8_t*) { return doserr::NOT_READY; }
int Dos::write_sector(int, uint32_t, const uint8_t*) { return doserr::NOT_READY; }
void Dos::list_of_lists(uint16_t& es, uint16_t& bx) const { es = 0; bx = 0; }
uint16_t Dos::psp_segment() const { return 0; }
void Dos::set_mcb_chain(const std::vector<McbBlock>&) {}
void Dos::inject_fault(const DosFault&) {}
void Dos::clear_faults() {}

bool TextStream::read_line(std::string& line, size_t) { line.clear(); return false; }
bool TextStream::at_eof() { return true; }
int TextStream::write(const std::string&) { return doserr::INVALID_HANDLE; }
bool TextStream::fill() { return false; }

}  // namespace dosinst
