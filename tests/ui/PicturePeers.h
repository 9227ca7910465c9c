/*
 * Runs a picture host for the length of a test, in a temporary folder of its own, hands the test
 * addresses of sample pictures, and lets it read back the requests made or add faults to them. The
 * constructor starts the server before it makes the sample data, since that takes the server's
 * base URL. The UiTest constructor has already run by then, so the application home and its image
 * cache are fresh. The destructor stops the server before removing the folder it was given.
 */
#pragma once
// Picture tests against the peers' picture host on a free loopback port, with
// an application delegate that holds the application's two picture locks.

#include "UiTestSupport.h"

#include "peers/PeersServer.h"
#include "peers/SampleData.h"
#include "ui/ApplicationLocks.h"

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

struct LockingAppDelegate : UIApplicationDelegate, ApplicationLocksOwner {
    std::shared_ptr<ApplicationLocks> locks = std::make_shared<ApplicationLocks>();
    std::shared_ptr<ApplicationLocks> applicationLocks() const override { return locks; }
};

class PicturePeers : public UiTest {
protected:
    PicturePeers()
    {
        std::random_device rd;
        m_dataDir =
            std::filesystem::temp_directory_path() / ("ui-peers-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_dataDir);
        peers::PeersOptions options;
        options.dataDir = m_dataDir.string();
        options.logRequests = false;
        server = std::make_unique<peers::PeersServer>(options);
        server->start();
        sample = std::make_unique<peers::SampleData>(server->baseUrl());
        UIApplication::sharedApplication()->setDelegate(appDelegate);
    }
    ~PicturePeers() override
    {
        server->stop();
        // With an error code the removal cannot throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_dataDir, ec);
    }

    // Addresses of pictures the picture host holds: shop logos (308×228) and
    // shop photos (640×380, JPEG).
    std::string logoUrl(int i) const { return sample->shops("")[i]["logoImageUrl"].get<std::string>(); }
    // The shop's photos come as one comma-separated string. Without a comma, find gives npos and
    // substr returns the whole string.
    std::string photoUrl(int i) const
    {
        auto urls = sample->shops("")[i]["imageUrls"].get<std::string>();
        return urls.substr(0, urls.find(','));
    }
    std::vector<peers::RecordedRequest> pictureRequests() const
    {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : server->requests().since(0))
            if (r.service == "pictures")
                out.push_back(r);
        return out;
    }
    bool cached(const std::string& url) { return files::exists(imageCacheFolder() + "/" + KXCache::fileNameFor(url)); }
    void addFault(peers::FaultKind kind, const std::string& target = "/pictures/*", int status = 0, int delayMs = 0,
                  std::string body = "", std::string contentType = "")
    {
        peers::Fault fault;
        fault.target = target;
        fault.kind = kind;
        fault.status = status;
        fault.delayMs = delayMs;
        fault.body = std::move(body);
        fault.contentType = std::move(contentType);
        server->faults().add(fault);
    }

    // Made before the constructor body runs, so it is ready when the body hands it to the
    // application.
    std::shared_ptr<LockingAppDelegate> appDelegate = std::make_shared<LockingAppDelegate>();
    std::unique_ptr<peers::PeersServer> server;
    std::unique_ptr<peers::SampleData> sample;

private:
    std::filesystem::path m_dataDir;
};
