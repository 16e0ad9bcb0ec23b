<placeholder/>
