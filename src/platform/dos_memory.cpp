// The list of lists and the memory control block chain that DOS keeps in
// low memory. The default chain is a plausible 640 KB machine with a shell
// loaded: its own blocks and the free memory after the program's blocks
// add up to 573,440 bytes.
#include "platform/dos.h"
#include "platform/dos_impl.h"
#include "platform/memory.h"

namespace dosinst {

namespace {

// The list of lists sits in DOS's data; the word before it points to the
// first memory control block.
constexpr uint16_t LOL_SEGMENT = 0x0080;
constexpr uint16_t LOL_OFFSET = 0x0026;
constexpr uint16_t FIRST_MCB = 0x0200;

constexpr uint16_t DOS_OWNER = 0x0008;
constexpr uint16_t SHELL_PSP = 0x0E02;
constexpr uint16_t PROGRAM_PSP = 0x140F;

std::vector<McbBlock> default_chain() {
  return {
      {'M', DOS_OWNER, 0x0B00},    // DOS buffers, drivers
      {'M', 0, 0x00FF},            // a hole left by a freed driver
      {'M', SHELL_PSP, 0x0500},    // the command shell
      {'M', SHELL_PSP, 0x00FA},    // its environment
      {'M', PROGRAM_PSP, 0x0010},  // the program's environment
      {'M', PROGRAM_PSP, 0x2000},  // the program
      {'Z', 0, 0x6BF0},            // free memory up to 640 KB
  };
}

void write_chain(Memory& mem, const std::vector<McbBlock>& blocks) {
  uint16_t seg = mem.read16(LOL_SEGMENT, static_cast<uint16_t>(LOL_OFFSET - 2));
  for (const McbBlock& b : blocks) {
    mem.write8(seg, 0, static_cast<uint8_t>(b.type));
    mem.write16(seg, 1, b.owner);
    mem.write16(seg, 3, b.paragraphs);
    seg = static_cast<uint16_t>(seg + b.paragraphs + 1);
  }
}

}  // namespace

void Dos::attach_memory(Memory* memory) {
  impl_->memory = memory;
  if (impl_->chain.empty()) impl_->chain = default_chain();
  if (!memory) return;
  memory->write16(LOL_SEGMENT, static_cast<uint16_t>(LOL_OFFSET - 2), FIRST_MCB);
  write_chain(*memory, impl_->chain);
}

void Dos::list_of_lists(uint16_t& es, uint16_t& bx) const {
  es = LOL_SEGMENT;
  bx = LOL_OFFSET;
}

uint16_t Dos::psp_segment() const { return PROGRAM_PSP; }

void Dos::set_mcb_chain(const std::vector<McbBlock>& blocks) {
  impl_->chain = blocks;
  if (impl_->memory) write_chain(*impl_->memory, blocks);
}

}  // namespace dosinst
