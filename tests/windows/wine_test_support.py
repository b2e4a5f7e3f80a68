"""What the Python tests of the Windows build share."""
import time


def wait_until(predicate, timeout, what):
    """Polls predicate until it returns something true, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)
