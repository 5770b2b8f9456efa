"""A decryption held in the middle of its call, for tests of what other threads and forked children
may do meanwhile."""

import logging
import threading

DECRYPT_LOGGER = "talix.cypher.small_glwe.crt_1d_lwe.cypher"
WAIT_SECONDS = 20


class DecryptHeldInHandler:
    """A thread whose decrypt_int on a context stops in a log handler (in the middle of the call,
    its read of the context in progress) until released. The handler notes the context's precision
    when it stops and when it is released."""

    def __init__(self, context):
        self.context = context
        self.ciphertext = context.encrypt(11)
        self.inside = threading.Event()
        self.release = threading.Event()
        self.precision_seen = []
        self.thread = threading.Thread(target=self.context.decrypt_int, args=(self.ciphertext,))
        self.handler = logging.Handler(level=1)
        self.handler.emit = self.hold
        self.logger = logging.getLogger(DECRYPT_LOGGER)

    def hold(self, _record):
        if threading.current_thread() is self.thread:
            self.precision_seen.append(self.context.get_precision())
            self.inside.set()
            self.release.wait()
            self.precision_seen.append(self.context.get_precision())

    def __enter__(self):
        self.logger.addHandler(self.handler)
        self.level = self.logger.level
        self.logger.setLevel(5)
        self.thread.start()
        assert self.inside.wait(WAIT_SECONDS)
        return self

    def __exit__(self, *_):
        self.release.set()
        self.thread.join()
        self.logger.setLevel(self.level)
        self.logger.removeHandler(self.handler)
