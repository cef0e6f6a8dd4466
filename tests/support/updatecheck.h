#pragma once

#include "database/updateresult.h"

#include <gtest/gtest.h>

namespace updatecheck {

// A success with nothing for the user to be told; otherwise says what the result does tell.
inline ::testing::AssertionResult succeededQuietly(const UpdateResult &result)
{
    if (result.succeeded && result.message.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (result.succeeded ? "succeeded with a notice" : "failed") << " at step "
                                         << static_cast<int>(result.step) << ": " << result.message.text.toStdString();
}

}  // namespace updatecheck
