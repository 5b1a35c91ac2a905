// The reference result fetcher records the calls it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/bubble/LUMBubbleReference.h"
#include "tests/support/BubbleFixture.h"

namespace {

// Drives a recording fetcher through the interface pointer that the decoration hands out, then
// compares its call log and the values it gave. The results are added and committed after
// UseFetcher, so they go to the fetcher and not to the decoration's list. The log is read only
// after the last call, since it must hold them all in order.
TEST(ResultFetcher, RecordsEachCallAndGivesItsValues) {
  lumotest::BubbleScope bubble;
  lumotest::RecordingFetcher& fetcher = bubble.UseFetcher();
  bubble.AddNumbered(3);
  bubble.Commit();
  fetcher.SetFetchValues(7, -2);

  XALVar<XALILUMBubbleResultFetcher> asked;
  ASSERT_EQ(bubble.Deco().GetResultFetcher(asked.Put()), S_OK);
  ASSERT_EQ(asked.get(), &fetcher);

  XALListValXALBaseUnknown_var results;
  // If GetResults appended, this null entry would stay in front and the list would have four
  // entries instead of R01 to R03.
  results.Append(XALBaseUnknown_var());  // replaced, not appended to
  // The starting values differ from the expected 3, 7 and -2, so an output left unwritten is
  // noticed.
  int count = -1, value1 = 0, value2 = 0;
  const short one = 1;
  const int page = 42;
  asked->PrepareResults();
  asked->GetResults(results);
  asked->GetResultCount(count);
  EXPECT_EQ(asked->IsFetchBlocked(), 0);
  asked->FetchCommand1(one, 0);
  asked->FetchCommand2();
  asked->FetchCommand3(0);
  asked->FetchCommand4(0);
  asked->FetchCommand5(page, 0);
  asked->GetFetchValue1(value1);
  asked->GetFetchValue2(value2);
  fetcher.SetBlocked(true);
  EXPECT_EQ(asked->IsFetchBlocked(), 1);

  // Arguments are part of the entries, and IsFetchBlocked appears twice because it is asked before
  // and after SetBlocked. The setters called on the fetcher itself leave no entry.
  EXPECT_EQ(fetcher.Calls(),
            (std::vector<std::string>{"PrepareResults", "GetResults", "GetResultCount",
                                      "IsFetchBlocked", "FetchCommand1(1,0)", "FetchCommand2",
                                      "FetchCommand3(0)", "FetchCommand4(0)",
                                      "FetchCommand5(42,0)", "GetFetchValue1", "GetFetchValue2",
                                      "IsFetchBlocked"}));
  EXPECT_EQ(lumotest::Names(results), (std::vector<std::string>{"R01", "R02", "R03"}));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(value1, 7);
  EXPECT_EQ(value2, -2);

  // The fetcher's results are not the decoration's own list.
  EXPECT_EQ(bubble.Deco().GetResults().Size(), 0);
  fetcher.ClearCalls();
  EXPECT_TRUE(fetcher.Calls().empty());
}

}  // namespace
