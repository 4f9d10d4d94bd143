// The order contract: the work area calls the maintenance hooks around
// every change and moves through the controlling order, applying the
// deleted-hidden setting itself.  A small in-memory order on one C field
// stands in for an index.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "dbf/order.h"
#include "test_util.h"

namespace dbf::test {
namespace {

class FieldOrder : public Order {
 public:
  FieldOrder(WorkArea& area, int pos, std::vector<std::string>* log) : area_(area), pos_(pos), log_(log) {}
  const std::string& file_name() const override { return name_; }
  const std::string& key_text() const override { return name_; }
  const std::string& for_text() const override { return empty_; }
  bool unique() const override { return false; }
  bool descending() const override { return false; }

  uint32_t go_top() override { return at(0); }
  uint32_t go_bottom() override { return at(int(keys_.size()) - 1); }
  uint32_t skip(int dir) override { return at(cursor_ + dir); }
  void sync(uint32_t recno) override {
    for (size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i].second == recno) cursor_ = int(i);
  }
  SeekResult seek(const xb::Value& key, bool) override {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), std::make_pair(key.str(), uint32_t(0)));
    if (it == keys_.end()) return {0, false};
    cursor_ = int(it - keys_.begin());
    return {it->second, it->first.compare(0, key.str().size(), key.str()) == 0};
  }
  xb::Value key_value() override { return xb::Value(std::string(area_.field_raw(pos_))); }
  void before_update(uint32_t r) override {
    log_->push_back("before " + std::to_string(r));
    erase(r);
  }
  void after_update(uint32_t r) override {
    log_->push_back("after " + std::to_string(r));
    insert(r);
  }
  void after_append(uint32_t r) override {
    log_->push_back("append " + std::to_string(r));
    insert(r);
  }
  void on_zap() override {
    log_->push_back("zap");
    keys_.clear();
  }
  Status commit() override {
    log_->push_back("commit");
    return std::exchange(commit_failure, Status::ok());
  }
  Status take_error() override { return std::exchange(hook_failure, Status::ok()); }

  // Answered once by the next commit, as an index reports a failure its
  // maintenance hooks met.
  Status commit_failure;
  // Answered once right after the next maintenance hook, as an index whose
  // update failed.
  Status hook_failure;

 private:
  uint32_t at(int i) {
    if (i < 0 || i >= int(keys_.size())) return 0;
    cursor_ = i;
    return keys_[size_t(i)].second;
  }
  void erase(uint32_t r) {
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [r](auto& k) { return k.second == r; }), keys_.end());
  }
  void insert(uint32_t r) {
    keys_.emplace_back(std::string(area_.field_raw(pos_)), r);
    std::sort(keys_.begin(), keys_.end());
  }
  WorkArea& area_;
  int pos_;
  std::vector<std::string>* log_;
  std::vector<std::pair<std::string, uint32_t>> keys_;
  int cursor_ = 0;
  std::string name_ = "KONTO", empty_;
};

// The orders log into the fixture, which outlives the areas closed in
// TearDown.
class OrderHooksTest : public DbfTest {
 protected:
  std::vector<std::string> log;
};

TEST_F(OrderHooksTest, OrderHooksAndMovementThroughTheOrder) {
  const std::vector<FieldDef> defs = {{"KONTO", 'C', 4, 0}};
  WorkArea& a = make("o.dbf", defs);
  a.add_order(std::make_unique<FieldOrder>(a, 0, &log));
  for (const char* k : {"C", "A", "D", "B"}) {
    ASSERT_OK(a.append_blank());
    ASSERT_OK(a.put(0, xb::Value(k)));
  }
  ASSERT_OK(a.go_top());
  EXPECT_EQ(log, (std::vector<std::string>{"append 1", "before 1", "after 1", "append 2", "before 2", "after 2",
                                           "append 3", "before 3", "after 3", "append 4", "before 4", "after 4"}));
  std::string seen;
  while (!a.eof()) {
    seen += a.field_raw(0)[0];
    ASSERT_OK(a.skip(1));
  }
  EXPECT_EQ(seen, "ABCD");
  // Deleted and hidden: B (record 4) is skipped in key order both ways.
  ASSERT_OK(a.go_to(4));
  ASSERT_OK(a.delete_record());
  xb::settings().deleted = true;
  ASSERT_OK(a.go_top());
  ASSERT_OK(a.skip(1));
  EXPECT_EQ(a.field_raw(0)[0], 'C');
  ASSERT_OK(a.skip(-1));
  EXPECT_EQ(a.field_raw(0)[0], 'A');
  ASSERT_OK(a.skip(-1));
  EXPECT_TRUE(a.bof());
  // Seek: exact, hidden, soft.
  ASSERT_OK(a.seek(xb::Value("D"), false));
  EXPECT_TRUE(a.found());
  EXPECT_EQ(a.recno(), 3u);
  ASSERT_OK(a.seek(xb::Value("B"), false));
  EXPECT_FALSE(a.found());
  EXPECT_TRUE(a.eof());
  ASSERT_OK(a.seek(xb::Value("BB"), true));
  EXPECT_FALSE(a.found());
  EXPECT_EQ(a.field_raw(0)[0], 'C');
  ASSERT_OK(a.seek(xb::Value("Z"), true));
  EXPECT_TRUE(a.eof());
  log.clear();
  ASSERT_OK(a.zap());
  EXPECT_EQ(log, (std::vector<std::string>{"zap"}));
  ASSERT_OK(a.set_order(0));
  EXPECT_EQ(a.set_order(2).gen_code(), xb::kGenNoOrder);
}

TEST_F(OrderHooksTest, CommitReachesEveryOrderAndAnswersItsFailure) {
  WorkArea& a = make("o.dbf", {{"KONTO", 'C', 4, 0}});
  auto failing = std::make_unique<FieldOrder>(a, 0, &log);
  failing->commit_failure = Status::error(xb::kGenCorruption, "K1", "k1.ntx");
  a.add_order(std::move(failing));
  a.add_order(std::make_unique<FieldOrder>(a, 0, &log));
  ASSERT_OK(a.append_blank());
  ASSERT_OK(a.put(0, xb::Value("A")));
  log.clear();
  // The changed record reaches both orders, then both are committed, the
  // second although the first failed.
  EXPECT_EQ(a.commit().gen_code(), xb::kGenCorruption);
  EXPECT_EQ(log, (std::vector<std::string>{"after 1", "after 1", "commit", "commit"}));
  EXPECT_OK(a.commit());
}

// Closing commits every order too: keys held in memory that cannot reach
// the index file make the close fail.
TEST_F(OrderHooksTest, CloseCommitsEveryOrderAndAnswersItsFailure) {
  WorkArea& a = make("o.dbf", {{"KONTO", 'C', 4, 0}});
  auto failing = std::make_unique<FieldOrder>(a, 0, &log);
  failing->commit_failure = Status::error(xb::kGenWrite, "K1", "k1.ntx");
  a.add_order(std::move(failing));
  a.add_order(std::make_unique<FieldOrder>(a, 0, &log));
  ASSERT_OK(a.append_blank());
  log.clear();
  EXPECT_EQ(areas_.close(1).gen_code(), xb::kGenWrite);
  EXPECT_EQ(log, (std::vector<std::string>{"commit", "commit"}));
}

// Orders let go of (SET INDEX TO) are written out first; a failure there is
// not dropped with them but answered by the next commit, or by the close.
TEST_F(OrderHooksTest, ClearedOrdersKeepTheirFailureForCommitOrClose) {
  for (bool by_close : {false, true}) {
    WorkArea& a = make("o.dbf", {{"KONTO", 'C', 4, 0}});
    auto failing = std::make_unique<FieldOrder>(a, 0, &log);
    failing->commit_failure = Status::error(xb::kGenWrite, "K1", "k1.ntx");
    a.add_order(std::move(failing));
    ASSERT_OK(a.append_blank());
    log.clear();
    a.clear_orders();
    EXPECT_EQ(log, (std::vector<std::string>{"commit"}));
    EXPECT_EQ(a.order_count(), 0);
    if (by_close) {
      EXPECT_EQ(areas_.close(1).gen_code(), xb::kGenWrite);
    } else {
      EXPECT_EQ(a.commit().gen_code(), xb::kGenWrite);
      EXPECT_OK(a.commit());  // answered once
      ASSERT_OK(areas_.close(1));
    }
  }
}

// An index update that fails is reported by the change that met it (the
// record itself is written), not kept for a later commit.
TEST_F(OrderHooksTest, FailedIndexUpdateFailsTheChange) {
  WorkArea& a = make("o.dbf", {{"KONTO", 'C', 4, 0}});
  auto order = std::make_unique<FieldOrder>(a, 0, &log);
  FieldOrder& o = *order;
  a.add_order(std::move(order));
  o.hook_failure = Status::error(xb::kGenWrite, "append", "k1.ntx");
  EXPECT_EQ(a.append_blank().gen_code(), xb::kGenWrite);
  EXPECT_EQ(a.reccount(), 1u);
  ASSERT_OK(a.put(0, xb::Value("A")));
  o.hook_failure = Status::error(xb::kGenWrite, "update", "k1.ntx");
  Status s = a.go_top();  // writes the changed record back
  EXPECT_EQ(s.description(), "update");
  EXPECT_OK(a.commit());  // answered once
  xb::Value v;
  ASSERT_OK(a.get(0, v));
  EXPECT_EQ(v.str(), "A   ");
}

}  // namespace
}  // namespace dbf::test
