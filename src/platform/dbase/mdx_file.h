#pragma once
// Production index files (.mdx) of dBase IV/5: a 2048-byte header with up to 47 tags, 1024-byte blocks
// addressed in 512-byte units, one B-tree per tag. Branch entries hold the highest key of their subtree and
// a child block; the last child of a branch follows its last entry. Leaf entries hold key and record number.
// Character keys compare bytewise; number keys (dBase's 12-byte BCD form, number_key.h) and date keys
// (8-byte Julian-day doubles) compare by value. Entries with equal keys stand in record-number order (as
// every writer adds them: a new record has the highest number), so an entry is found by descending on key
// and record number; a tag whose equal keys stand in another order is still read and kept whole, by a walk
// through its equal keys. Headers carry what dBase fills in: the table's language
// driver, the next tag number, per tag the blocks it takes, a change counter, whether it holds keys and the
// FOR condition where dBase keeps it. Blocks are kept in a bounded cache; writes go through flush().
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dbase/key_expression.h"
#include "platform/dbase/posix_file.h"

namespace harvelo::dbase {

class CodePage;

// How a tag is defined: by key expression (a field name is an expression) and options.
struct IndexDef {
  std::string name;        // tag name, at most 10 characters
  std::string expression;  // key expression
  std::string forExpression;
  bool unique = false;      // dBase UNIQUE: only the first record of each key is indexed
  bool descending = false;
};

class MdxFile {
 public:
  struct Tag {
    IndexDef def;
    char keyType = 'C';
    int keyLength = 0;
    int itemLength = 0;
    int maxKeys = 0;
    std::uint32_t headerPage = 0;
    std::shared_ptr<KeyExpression> key;
    std::shared_ptr<KeyExpression> filter;
  };

  // A position in one tag: the path of (block, slot) from the root to a leaf slot.
  struct Position {
    std::vector<std::pair<std::uint32_t, int>> path;
    bool valid() const { return !path.empty(); }
  };

  // Opens an existing file and checks its header and tags against the table's fields.
  MdxFile(const std::filesystem::path& path, bool writable, const DbfHeader& header, const CodePage& page);

  // Writes a new index file with the given tags filled from `records` (a function that calls its visitor
  // with record number and record bytes for every record). Replaces `path` atomically; the new file takes
  // the owner, group and mode of `like` when that is given.
  using RecordVisitor = std::function<void(std::uint32_t recno, std::string_view record)>;
  using RecordSource = std::function<void(const RecordVisitor&)>;
  using Progress = std::function<void(int tagNumber, int tagCount)>;
  static void build(const std::filesystem::path& path, const std::string& tableBaseName,
                    const std::vector<IndexDef>& defs, const DbfHeader& header, const CodePage& page,
                    const RecordSource& records, const Progress& progress = {},
                    const std::filesystem::path& like = {});

  // Checks definitions without writing anything (InvalidParameter/Unsupported on faults).
  static std::vector<Tag> compileTags(const std::vector<IndexDef>& defs, const DbfHeader& header);

  const std::vector<Tag>& tags() const { return tags_; }
  int tagIndex(const std::string& name) const;  // -1 when absent

  // The key of a record in a tag, or nothing when the tag's FOR condition excludes the record.
  std::optional<std::string> keyFor(int tag, std::string_view record, bool applyFilter = true) const;
  // Changes whenever entries change or cached blocks are dropped (positions from before are stale).
  std::uint64_t generation() const { return generation_; }
  // Compares two encoded keys in the tag's order; `prefix` limits character keys to that many bytes.
  int compare(int tag, const std::string& a, const std::string& b, int prefix = -1) const;

  Position lowerBound(int tag, const std::string& key);
  // The first entry not below (key, recno): one descent, however many entries share the key.
  Position lowerBound(int tag, const std::string& key, std::uint32_t recno);
  // The entry (key, recno); invalid when the tag does not hold it.
  Position find(int tag, const std::string& key, std::uint32_t recno);
  Position first(int tag);
  Position last(int tag);
  // The following or preceding entry; the position becomes invalid past either end.
  void next(int tag, Position& pos);
  void previous(int tag, Position& pos);
  // The position of the n-th entry (0-based) of the tag (invalid past the last entry): one descent from the
  // root, by the entries counted under each block (the tag is read once for that, again after a change).
  Position nth(int tag, std::uint64_t n);
  std::string keyAt(int tag, const Position& pos);
  std::uint32_t recnoAt(int tag, const Position& pos);
  // The key bytes at a position (valid until the next change of the index).
  const char* keyPointer(int tag, const Position& pos);
  int compareRaw(int tag, const char* a, const char* b, int prefix = -1) const;

  bool contains(int tag, const std::string& key);
  void insert(int tag, const std::string& key, std::uint32_t recno);
  // Removes one entry; false when it is not there.
  bool remove(int tag, const std::string& key, std::uint32_t recno);

  // Number of entries and the highest record number in a tag (reads every block of the tag in file order,
  // once until the index changes).
  std::pair<std::uint64_t, std::uint32_t> census(int tag);

  void flush();
  // Forgets cached blocks (another process may have written the file).
  void invalidate();
  // Another process may have added blocks since this one read the header: when the header's block count
  // grew, the cached blocks are dropped (a split moved entries into new blocks that cached branches do not
  // name). Called holding the writers' lock, so that no block is half written.
  void followGrowth();
  const PosixFile& file() const { return file_; }

 private:
  struct Block {
    std::vector<char> data;
    bool dirty = false;
    std::list<std::uint32_t>::iterator lru;
  };

  // What one reading of a tag found: its entries, the highest record number, the entries under each branch
  // block (a leaf says itself how many it holds).
  struct TagShape {
    bool known = false;
    std::uint64_t generation = 0;
    std::uint64_t count = 0;
    std::uint32_t highest = 0;
    std::unordered_map<std::uint32_t, std::uint64_t> entries;
  };

  const TagShape& shape(int tag);
  void loadHeader();
  bool inFile(std::uint32_t page) const;
  // Reads the block count and the file size again.
  void readExtentAgain();
  // True when `page` lies inside the file, if need be once the extent was read again.
  bool reaches(std::uint32_t page);
  char* block(std::uint32_t page);
  char* checkedBlock(int tag, std::uint32_t page);
  void markDirty(std::uint32_t page);
  void writeBlock(std::uint32_t page, const char* data);
  std::uint32_t allocate(int tag);
  std::uint32_t root(int tag);
  void setRoot(int tag, std::uint32_t page);
  void descendToLeaf(int tag, Position& pos);
  void descendToLast(int tag, Position& pos);
  void normalise(int tag, Position& pos);
  // The path to the first slot not below (key, recno), which may stand past the end of its leaf.
  Position descend(int tag, const std::string& key, std::uint32_t recno);
  // True when the last entry under a block lies below (key, recno), or the block's subtree holds none.
  bool lastEntryBelow(int tag, std::uint32_t page, const std::string& key, std::uint32_t recno);
  void replaceChild(int tag, Position& pos, std::size_t level, std::uint32_t leftPage, const std::string& leftMax,
                    std::uint32_t rightPage);
  void removeChild(int tag, Position& pos, std::size_t level);
  void evictIfNeeded();

  PosixFile file_;
  bool writable_;
  const CodePage* page_;
  std::vector<char> header_;
  std::vector<Tag> tags_;
  std::unordered_map<std::uint32_t, Block> cache_;
  std::list<std::uint32_t> lru_;
  std::uint32_t pageCount_ = 0;  // in 512-byte units
  std::uint64_t fileSize_ = 0;
  bool headerDirty_ = false;
  std::set<int> changedTags_;
  std::uint64_t generation_ = 0;
  std::map<int, TagShape> shapes_;
};

}  // namespace harvelo::dbase
