    var s = JSON.parse(localStorage.getItem(k) || 'null');
    if (!s || !s.session || (s.updated_at || 0) >= p.updatedAt) return;
    if (p.userId && s.user && s.user.id && s.user.id !== p.userId) return;
    s.session.access_token = p.access;
    s.session.refresh_token = p.refresh;
    s.updated_at = Date.now();
    localStorage.setItem(k, JSON.stringify(s));
  } catch (e) {}
})(
