// The batch pool: batches come back in the order given, and what the work
// throws on a helper (memory that could not be had) is thrown where its
// batch is taken, the later batches still taken in order.
#include "stream/batch_pool.h"

#include <gtest/gtest.h>

#include <new>

namespace plyswap::stream {
namespace {

TEST(BatchPool, WhatTheWorkThrowsOnAHelperIsThrownWhereItsBatchIsTaken) {
    BatchPool pool(2, [](Batch& batch) {
        if (batch.first_record == 1) {
            throw std::bad_alloc();
        }
        batch.records = batch.first_record * 10;
    });
    ASSERT_EQ(pool.helpers(), 2u);
    for (std::int64_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(pool.has_room());
        pool.next_to_fill().first_record = i;
        pool.give();
    }
    EXPECT_EQ(pool.take().records, 0);
    EXPECT_THROW(pool.take(), std::bad_alloc);
    EXPECT_EQ(pool.take().records, 20);
    EXPECT_TRUE(pool.empty());
}

}  // namespace
}  // namespace plyswap::stream
