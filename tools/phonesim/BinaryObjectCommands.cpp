// The vendor block transfer of numbered binary objects. A read answers each
// block as a "^SBNR" header line and a line of hex; a write takes one block
// a command, its hex typed at the "> " prompt.
#include <memory>

#include "tools/phonesim/BinaryObjects.h"
#include "tools/phonesim/CommandInterpreter.h"
#include "tools/phonesim/CommandSets.h"
#include "tools/phonesim/GsmText.h"

namespace phonesim {
namespace {

constexpr int kCmeInvalidIndex = 21;
constexpr int kCmeNotFound = 22;
constexpr int kCmeUnknown = 100;

// The object being written, block by block.
struct Upload {
  std::string type;
  int index = -1;
  int count = 0;
  int received = 0;
  std::string bytes;
};

struct Address {
  std::string type;
  int index = 0;
};

std::optional<Address> ReadAddress(CommandContext& c) {
  auto args = c.Arguments();
  if (args.size() < 2 || !args[0].quoted || !c.State().binaryObjects.Store(args[0].text)) return std::nullopt;
  auto index = c.Number(1);
  if (!index || *index < 0 || *index > BinaryObjects::kMaxIndex) return std::nullopt;
  return Address{args[0].text, static_cast<int>(*index)};
}

Result Sbnr(CommandContext& c) {
  if (!c.State().binaryObjects.enabled) return Result::Error();
  if (c.Form() == CommandForm::Test) return Result::Ok();
  if (c.Form() != CommandForm::Set || c.Arguments().size() != 2) return Result::Error();
  auto at = ReadAddress(c);
  if (!at) return Result::Cme(kCmeInvalidIndex);
  const auto& store = *c.State().binaryObjects.Store(at->type);
  auto it = store.find(at->index);
  if (it == store.end()) {
    const std::string& empty = c.State().quirks.sbnrEmpty;
    if (empty == "ok") return Result::Ok();
    return Result::Cme(empty == "unknown" ? kCmeUnknown : kCmeNotFound);
  }
  const std::string& bytes = it->second;
  const size_t block = BinaryObjects::kBlockBytes;
  size_t count = bytes.empty() ? 1 : (bytes.size() + block - 1) / block;
  for (size_t i = 0; i < count; ++i) {
    c.Line("^SBNR: " + Quoted(at->type) + "," + std::to_string(at->index) + "," + std::to_string(i + 1) + "," +
           std::to_string(count));
    c.Line(ToHex(std::string_view(bytes).substr(i * block, block)));
  }
  return Result::Ok();
}

Result Sbnw(CommandContext& c, const std::shared_ptr<Upload>& upload) {
  if (!c.State().binaryObjects.enabled) return Result::Error();
  if (c.Form() == CommandForm::Test) return Result::Ok();
  if (c.Form() != CommandForm::Set || c.Arguments().size() != 4) return Result::Error();
  auto at = ReadAddress(c);
  auto block = c.Number(2);
  auto count = c.Number(3);
  const long maxBlocks = static_cast<long>(BinaryObjects::kMaxObjectBytes / BinaryObjects::kBlockBytes);
  if (!at || !block || !count || *count < 1 || *count > maxBlocks || *block < 1 || *block > *count) {
    *upload = Upload{};
    return Result::Cme(kCmeInvalidIndex);
  }
  // Block 1 starts an object; every later block continues the one begun.
  if (*block == 1) {
    *upload = Upload{at->type, at->index, static_cast<int>(*count), 0, {}};
  } else if (upload->type != at->type || upload->index != at->index || upload->count != *count ||
             upload->received + 1 != *block) {
    *upload = Upload{};
    return Result::Error();
  }
  bool last = *block == *count;
  return c.OpenPrompt([upload, last](const std::string& body, CommandContext& a) {
    auto bytes = FromHex(body);
    size_t size = bytes ? bytes->size() : 0;
    // Every block but the last is full; none is larger.
    if (!bytes || size > BinaryObjects::kBlockBytes || (!last && size != BinaryObjects::kBlockBytes) ||
        (last && size == 0 && upload->count != 1)) {
      *upload = Upload{};
      return Result::Error();
    }
    upload->bytes += *bytes;
    ++upload->received;
    if (last) {
      (*a.State().binaryObjects.Store(upload->type))[upload->index] = upload->bytes;
      *upload = Upload{};
    }
    return Result::Ok();
  });
}

}  // namespace

void RegisterBinaryObjectCommands(CommandInterpreter& phone) {
  auto upload = std::make_shared<Upload>();
  phone.RegisterCommand("^SBNR", Sbnr);
  phone.RegisterCommand("^SBNW", [upload](CommandContext& c) { return Sbnw(c, upload); });
}

}  // namespace phonesim
