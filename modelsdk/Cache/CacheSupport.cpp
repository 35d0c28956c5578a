#include "modelsdk/Cache/CacheSupport.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/io/Digest.h"


namespace Plodd::DiskCache::Detail
{
namespace
{
class Pool
{
public:
    explicit Pool(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i)
            _threads.emplace_back([this] { Run(); });
    }
    ~Pool()
    {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _cv.notify_all();
        for (auto& t : _threads)
            t.join();
    }
    void Post(std::function<void()> work)
    {
        {
            std::lock_guard lock(_mutex);
            _queue.push_back(std::move(work));
        }
        _cv.notify_one();
    }

private:
    void Run()
    {
        for (;;)
        {
            std::function<void()> work;
            {
                std::unique_lock lock(_mutex);
                _cv.wait(lock, [this] { return _stopping || !_queue.empty(); });
                if (_queue.empty())
                    return;
                work = std::move(_queue.front());
                _queue.pop_front();
            }
            try
            {
                work();
            }
            catch (...)
            {
                // Work posted here reports through its own future.
            }
        }
    }

    std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<std::function<void()>> _queue;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};
}  // namespace

void RunOnPool(std::function<void()> work)
{
    // OpenSSL frees the per-thread state of the workers only if its own exit handler runs after
    // the workers have ended: initialise it before the pool exists.
    static const bool cryptoReady = [] { return Engine::Sha256::Compute(std::string_view("")).size() == 32; }();
    (void)cryptoReady;
    static Pool pool(4);
    pool.Post(std::move(work));
}
}  // namespace Plodd::DiskCache::Detail
