#pragma once
// One test server for every test of a test program: started before the
// first test, stopped after the last; none, with the reason, where no
// server can run here (the tests then skip).
#include <gtest/gtest.h>

#include <string>

#include "pg_test_server.h"

namespace pgtest {

inline Server* sharedServer = nullptr;
inline std::string sharedServerWhy;

class SharedServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        sharedServer = new Server;
        if (!sharedServer->start()) {
            sharedServerWhy = sharedServer->why();
            delete sharedServer;
            sharedServer = nullptr;
        }
    }
    void TearDown() override
    {
        delete sharedServer;
        sharedServer = nullptr;
    }
};

} // namespace pgtest
