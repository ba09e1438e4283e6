// Damaged files give a clear engine error, never a crash, and the engine writes nothing to them.
#include <gtest/gtest.h>

#include "dbase_test_support.h"
#include "platform/dbase/dbase_error.h"
#include "temp_dir.h"

namespace harvelo::dbase {
namespace {

using harvelo::test::TempDir;
using namespace harvelo::dbase::test;
namespace fs = std::filesystem;

void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "t.dbf";
    createTable(path_, {{"NAME", 'C', 10, 0}, {"INFO", 'M', 10, 0}}, {{"NAME", "NAME", "", false, false}});
    DbaseTable t;
    t.open(path_, Access::Exclusive);
    for (int i = 0; i < 300; ++i) {
      t.append();
      t.setText("NAME", "n" + std::to_string(i));
      t.setText("INFO", "memo");
      t.post();
    }
    t.close();
    dbf_ = readFile(path_);
    dbt_ = readFile(dir_ / "t.dbt");
    mdx_ = readFile(dir_ / "t.mdx");
  }

  // Opens (every access mode) and walks a damaged family; expects an engine error with `code` somewhere
  // and the files unchanged afterwards.
  void expectError(ErrorCode code, const std::string& dbf, const std::string& dbt, const std::string& mdx) {
    for (Access access : {Access::ReadOnly, Access::Shared}) {
      writeFile(path_, dbf);
      writeFile(dir_ / "t.dbt", dbt);
      writeFile(dir_ / "t.mdx", mdx);
      try {
        DbaseTable t;
        t.open(path_, access);
        for (const char* tag : {"", "NAME"}) {
          t.setIndexName(tag);
          for (t.first(); !t.eof(); t.next()) t.text("INFO");
        }
        ADD_FAILURE() << "no error for damaged input, expected " << describe(code);
      } catch (const DbaseError& e) {
        EXPECT_EQ(e.code(), code) << e.what();
        EXPECT_NE(std::string(e.what()).find("t."), std::string::npos) << "message names the file: " << e.what();
      }
      EXPECT_EQ(readFile(path_), dbf);
      EXPECT_EQ(readFile(dir_ / "t.dbt"), dbt);
      EXPECT_EQ(readFile(dir_ / "t.mdx"), mdx);
    }
  }

  TempDir dir_;
  fs::path path_;
  std::string dbf_, dbt_, mdx_;
};

TEST_F(BadInput, TruncatedHeadersAndFieldDescriptors) {
  expectError(ErrorCode::HeaderCorrupt, dbf_.substr(0, 20), dbt_, mdx_);
  expectError(ErrorCode::HeaderCorrupt, dbf_.substr(0, 70), dbt_, mdx_);
  expectError(ErrorCode::IndexCorrupt, dbf_, dbt_, mdx_.substr(0, 1000));
  expectError(ErrorCode::MemoCorrupt, dbf_, dbt_.substr(0, 10), mdx_);
}

TEST_F(BadInput, RecordCountLargerThanTheFile) {
  std::string dbf = dbf_;
  put32(dbf, 4, 1000000);
  expectError(ErrorCode::FileCorrupt, dbf, dbt_, mdx_);
}

TEST_F(BadInput, FieldLengthZeroAndInconsistentRecordLength) {
  std::string dbf = dbf_;
  dbf[32 + 16] = 0;
  expectError(ErrorCode::HeaderCorrupt, dbf, dbt_, mdx_);
  dbf = dbf_;
  dbf[10] = 99;
  expectError(ErrorCode::HeaderCorrupt, dbf, dbt_, mdx_);
}

TEST_F(BadInput, MemoBlockNumbersPastTheEnd) {
  std::string dbf = dbf_;
  std::size_t memoField = static_cast<unsigned char>(dbf[8]) + (static_cast<unsigned char>(dbf[9]) << 8) + 11;
  dbf.replace(memoField, 10, "    999999");
  expectError(ErrorCode::MemoCorrupt, dbf, dbt_, mdx_);
  std::string dbt = dbt_;
  put32(dbt, 512 + 4, 0x7FFFFFF0);  // memo length past the file
  expectError(ErrorCode::MemoCorrupt, dbf_, dbt, mdx_);
}

TEST_F(BadInput, IndexBlocksPointingOutsideTheFileOrInCycles) {
  std::uint32_t tagHeader = static_cast<unsigned char>(mdx_[544]) | (static_cast<unsigned char>(mdx_[545]) << 8);
  std::string mdx = mdx_;
  put32(mdx, tagHeader * 512, 0x00FFFFF0);  // root outside the file
  expectError(ErrorCode::IndexCorrupt, dbf_, dbt_, mdx);
  mdx = mdx_;
  std::uint32_t root = static_cast<unsigned char>(mdx_[tagHeader * 512]) | (static_cast<unsigned char>(mdx_[tagHeader * 512 + 1]) << 8);
  put32(mdx, root * 512 + 8, root);  // the root's first child is the root itself
  expectError(ErrorCode::IndexCorrupt, dbf_, dbt_, mdx);
  mdx = mdx_;
  put32(mdx, root * 512, 5000);  // more keys than a block holds
  expectError(ErrorCode::IndexCorrupt, dbf_, dbt_, mdx);
  mdx = mdx_;
  put32(mdx, 544, 0x7FFFFFFF);  // tag header outside the file
  expectError(ErrorCode::IndexCorrupt, dbf_, dbt_, mdx);
}

}  // namespace
}  // namespace harvelo::dbase
