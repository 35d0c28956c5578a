#include "engine/net/WebSocketChannel.h"

#include <boost/asio/post.hpp>
#include <chrono>
#include <iterator>
#include <string>

#include "engine/core/Debug.h"

namespace Engine::NetDetail
{

void IoThread::Start()
{
    _work.emplace(asio::make_work_guard(_io));
    _thread = std::thread([this] { _io.run(); });
}

void IoThread::Stop(const std::function<void()>& close, const std::function<void()>& abort)
{
    if (!_thread.joinable())
    {
        return;
    }
    if (close)
    {
        asio::post(_io, close);
    }
    asio::post(_io, [this] { _io.stop(); });
    _thread.join();
    _work.reset();
    // Finish the closes, so no connection is left waiting inside the context.
    _io.restart();
    _io.run_for(std::chrono::seconds(2));
    // Whatever still waits (a close the peer never answers, a half-read request) is aborted: with every
    // socket closed the pending operations complete at once.
    if (abort)
    {
        abort();
    }
    _io.restart();
    _io.run_for(std::chrono::seconds(2));
}

std::string Channel::Peer()
{
    beast::error_code ec;
    const auto remote = _ws.next_layer().remote_endpoint(ec);
    if (ec)
    {
        return "?";
    }
    // An IPv6 address in brackets: its colons would run into the port's.
    const std::string address = remote.address().to_string();
    return (remote.address().is_v6() ? "[" + address + "]" : address) + ":" + std::to_string(remote.port());
}

void Channel::Open(std::function<void(std::string)> onMessage,
                   std::function<void(const WebSocketClose&)> onClosed)
{
    _onMessage = std::move(onMessage);
    _onClosed = std::move(onClosed);
    _open = true;
    Read();
}

void Channel::Send(std::string text)
{
    if (!_open || _closing || _cutOff)
    {
        return;
    }
    if (!_outbox.empty() && _outboxBytes - _outbox.front().size() + text.size() > MaxQueuedOutput)
    {
        Debug::LogError("WebSocket error: the peer takes too little of what is sent to it (" +
                        std::to_string(_outboxBytes >> 20) + " MiB waiting); connection cut off");
        _cutOff = true;
        // Only the message being written is still in use.
        _outbox.erase(std::next(_outbox.begin()), _outbox.end());
        _outboxBytes = _outbox.front().size();
        // The pending read, or the write when reading is held, fails and ends the channel.
        Abort();
        return;
    }
    _outboxBytes += text.size();
    _outbox.push_back(std::move(text));
    if (_outbox.size() == 1)
    {
        WriteNext();
    }
}

void Channel::Close(websocket::close_code code)
{
    if (!_open)
    {
        Abort();
        return;
    }
    if (_closing)
    {
        return;
    }
    _closing = true;
    _closeCode = code;
    // A peer that reads nothing, or never answers the close, would keep the connection for good.
    _closeDeadline.expires_after(CloseTimeout);
    _closeDeadline.async_wait(
        [self = shared_from_this()](beast::error_code ec)
        {
            if (!ec && self->_open)
            {
                self->Abort();
            }
        });
    if (_outbox.empty())
    {
        SendClose();
    }
}

void Channel::Abort()
{
    beast::error_code ignored;
    _ws.next_layer().close(ignored);
}

void Channel::Read()
{
    _ws.async_read(_readBuffer,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
}

void Channel::OnRead(beast::error_code ec)
{
    if (!ec)
    {
        std::string text = beast::buffers_to_string(_readBuffer.data());
        _readBuffer.consume(_readBuffer.size());
        if (_onMessage)
        {
            _onMessage(std::move(text));
        }
        if (HoldsReading())
        {
            _readHeld = true;
            return;
        }
        Read();
        return;
    }
    _readEnded = true;
    if (ec == websocket::error::closed)
    {
        // The peer closed, or answered our close.
        Finish(ReceivedClose());
    }
    else if (_closeStarted)
    {
        // Our close handshake ended the read: its outcome tells how the connection ended.
        if (_closeResult)
        {
            Finish(*_closeResult);
        }
    }
    else
    {
        if (_open && !_cutOff)
        {
            Debug::LogError("WebSocket error: " + ec.message());
        }
        Finish(WebSocketClose{});
    }
}

void Channel::ResumeReading()
{
    if (!_readHeld || HoldsReading() || !_open || _readEnded)
    {
        return;
    }
    _readHeld = false;
    Read();
}

WebSocketClose Channel::ReceivedClose()
{
    WebSocketClose info;
    info.clean = true;
    // A close frame without a status code: the protocol's "no status received".
    const auto code = _ws.reason().code;
    info.code = code == websocket::close_code::none ? 1005 : static_cast<int>(code);
    // Its size, not a terminator: a reason may hold a NUL.
    const auto& reason = _ws.reason().reason;
    info.reason.assign(reason.data(), reason.size());
    return info;
}

void Channel::Finish(const WebSocketClose& info)
{
    if (!_open)
    {
        return;
    }
    _open = false;
    Abort();
    _closeDeadline.cancel();
    if (_onClosed)
    {
        auto onClosed = std::move(_onClosed);
        onClosed(info);
    }
}

void Channel::WriteNext()
{
    _ws.text(true);
    _ws.async_write(asio::buffer(_outbox.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t)
                    {
                        self->_outboxBytes -= self->_outbox.front().size();
                        self->_outbox.pop_front();
                        if (ec)
                        {
                            // A read under way ends the channel; with reading held there is none,
                            // so the failed write does.
                            if (self->_readHeld)
                            {
                                if (self->_open && !self->_cutOff)
                                {
                                    Debug::LogError("WebSocket error: " + ec.message());
                                }
                                self->Finish(WebSocketClose{});
                            }
                            return;
                        }
                        if (!self->_outbox.empty())
                        {
                            self->WriteNext();
                        }
                        else if (self->_closing)
                        {
                            self->SendClose();
                        }
                    });
}

void Channel::SendClose()
{
    _closeStarted = true;
    _ws.async_close(_closeCode,
                    [self = shared_from_this()](beast::error_code ec)
                    {
                        // A close handshake that completes tears the connection down itself.
                        self->_closeResult = ec ? WebSocketClose{} : self->ReceivedClose();
                        if (ec)
                        {
                            self->Abort();
                        }
                        // A read that ended, or none under way (reading held), leaves the end to here.
                        if (self->_readEnded || self->_readHeld)
                        {
                            self->Finish(*self->_closeResult);
                        }
                    });
}

}  // namespace Engine::NetDetail
