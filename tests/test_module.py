import razozar


def test_module_imports_under_its_name():
    assert razozar.__name__ == "razozar"
