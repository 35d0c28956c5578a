#pragma once

#include <string>

#include "ProductTestSupport.h"
#include "testing/LoopbackFileServer.h"

namespace ProductTest
{

// The sample content served on the loopback interface; a product it does not know gets 204.
class ContentServer : public ZorvTesting::LoopbackFileServer
{
public:
    explicit ContentServer(std::string root) : LoopbackFileServer(std::move(root), 204) {}
    std::string Base() const { return LoopbackFileServer::Base() + "/"; }
};

}  // namespace ProductTest
